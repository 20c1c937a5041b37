# cmake -DPROGRAM=<path> -P CheckNoGuiLibraries.cmake
# Fails when the program loads a widget, GUI or web library of Qt, directly or through another
# library, or when the list of its libraries cannot be read.
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${PROGRAM}")
endif()
# The list must be a real one: the program needs Qt's core library.
if(NOT libraries MATCHES "libQt6Core")
  message(FATAL_ERROR "ldd lists no libQt6Core for ${PROGRAM}:\n${libraries}")
endif()
string(REGEX MATCHALL "libQt6(Widgets|Gui|OpenGL|WebEngine[A-Za-z]*|WebView|Quick[A-Za-z]*)[^ \t\n]*" gui "${libraries}")
if(gui)
  message(FATAL_ERROR "${PROGRAM} loads GUI libraries: ${gui}")
endif()
message(STATUS "${PROGRAM} loads no GUI library")
