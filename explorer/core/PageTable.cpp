/*
 * Keeps the five main pages in one constant table indexed by page number. Lookup, wrap-around
 * navigation and the left key's enabled state are all answered from it. FindPage guards every
 * index, so IsLeftKeyEnabled never reads outside the table.
 */
#include "explorer/core/PageTable.h"

#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"

namespace {

// Row order is the page number and must follow the MainPage values, or FindPage returns another
// page's row.
constexpr PageInfo kPages[] = {
    { IdsTabFolders, IdcFolderTree, IdsLeftKeyDocuments, LeftKeyRule::TreeHasSelection, LeftKeyAction::ShowDocuments },
    { IdsTabDocuments, IdcDocumentList, IdsLeftKeyOpen, LeftKeyRule::RowsSelected, LeftKeyAction::OpenDocument },
    { IdsTabReading, IdcHtmlViewer, IdsLeftKeyStop, LeftKeyRule::Always, LeftKeyAction::StopViewer },
    { IdsTabSync, IdcUserNameEdit, IdsLeftKeySync, LeftKeyRule::SyncButtonEnabled, LeftKeyAction::StartSync },
    { IdsTabStatus, IdcLog, IdsLeftKeyClear, LeftKeyRule::Always, LeftKeyAction::ClearLog },
};

} // namespace

std::span<const PageInfo> MainPages()
{
    return kPages;
}

const PageInfo* FindPage(int page)
{
    return page >= 0 && page < int(std::size(kPages)) ? &kPages[page] : nullptr;
}

int AdjacentPage(int page, int step)
{
    const int count = int(std::size(kPages));
    // Taking the remainder twice keeps a negative sum in range: page 0 with step -1 gives (-1 % 5
    // + 5) % 5 = 4, the last page; page 4 with step 1 gives 0.
    return ((page + step) % count + count) % count;
}

bool IsLeftKeyEnabled(int page, const PageState& state)
{
    const PageInfo* info = FindPage(page);
    if (!info)
        return false;
    switch (info->leftKeyRule) {
    case LeftKeyRule::TreeHasSelection:
        return state.treeHasSelection;
    case LeftKeyRule::RowsSelected:
        return state.selectedRows > 0;
    case LeftKeyRule::SyncButtonEnabled:
        return state.syncButtonEnabled;
    case LeftKeyRule::Always:
        return true;
    }
    return false;
}
