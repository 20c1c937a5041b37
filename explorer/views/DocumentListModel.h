#pragma once

#include "database/Records.h"
#include "explorer/views/RecordListModel.h"

// The documents of one folder, shown by their titles.
using DocumentListModel = RecordListModel<DocumentBundle>;
