# Installs the build into a fresh prefix and checks that both programs, the shipped files (the
# reminder's sound among them) and the desktop entry with its icon are in place, the entry naming
# the installed program.
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/Quillmere bin/Tidewell share/nuovault/sql/NUO_DOCUMENT.sql share/nuovault/NuoVault.ini
    share/nuovault/reminder.wav share/icons/hicolor/scalable/apps/quillmere.svg share/applications/quillmere.desktop)
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(READ "${prefix}/share/applications/quillmere.desktop" entry)
string(FIND "${entry}" "\nExec=\"${prefix}/bin/Quillmere\"\n" exec_line)
string(FIND "${entry}" "\nIcon=quillmere\n" icon_line)
if(exec_line EQUAL -1 OR icon_line EQUAL -1)
  message(FATAL_ERROR "the desktop entry does not name the installed program and its icon:\n${entry}")
endif()
file(REMOVE_RECURSE "${prefix}")
