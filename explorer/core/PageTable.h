#pragma once

#include "common/StringResources.h"

#include <span>

// The main window's five pages: what each shows, where the focus goes and what its left soft key
// says, when the key is enabled and what it does. The tab index is the page number.

enum MainPage : int
{
    FoldersPage = 0,
    DocumentsPage = 1,
    ReadingPage = 2,
    SyncPage = 3,
    StatusPage = 4,
};

enum class LeftKeyRule
{
    TreeHasSelection,
    RowsSelected,
    Always,
    SyncButtonEnabled,
};

enum class LeftKeyAction
{
    ShowDocuments,
    OpenDocument,
    StopViewer,
    StartSync,
    ClearLog,
};

struct PageInfo
{
    StringId tabCaption;
    // The number of the control that takes the focus (see ResourceIds.h).
    int focusControl;
    StringId leftKeyCaption;
    LeftKeyRule leftKeyRule;
    LeftKeyAction leftKeyAction;
};

// What the left-key rules look at.
struct PageState
{
    bool treeHasSelection = false;
    int selectedRows = 0;
    bool syncButtonEnabled = false;
};

std::span<const PageInfo> MainPages();

// Null for a number outside the table.
const PageInfo* FindPage(int page);

// The page the given number of pages on, going round from the last to the first and back.
int AdjacentPage(int page, int step);

// A page outside the table has its left key disabled.
bool IsLeftKeyEnabled(int page, const PageState& state);
