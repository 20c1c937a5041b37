#pragma once

#include "database/Records.h"
#include "explorer/views/DocumentListModel.h"

#include <QListView>

class AccountDatabase;
class DocumentItemDelegate;

// The documents of the folder chosen in the tree, newest first, in two-line rows painted by the
// list itself. The folder shown is remembered, so showing it again reads nothing. The row with the
// focus frame is always the selected one.
class DocumentListView final : public QListView
{
    Q_OBJECT

public:
    explicit DocumentListView(AccountDatabase& database, QWidget* parent = nullptr);

    // Reads the folder's documents, unless the location is empty or the one shown already.
    void ShowLocation(const QString& location);
    // Reads the shown folder again.
    void Refresh();
    const QString& CurrentLocation() const { return currentLocation_; }
    // The first selected row; -1 when none.
    int GetSelectedIndex() const;
    // False when no row is selected.
    bool GetSelectedDocument(DocumentRecord& document) const;
    DocumentItemDelegate& Delegate() const { return *delegate_; }

Q_SIGNALS:
    // Return or Enter on the list.
    void ReturnPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The current row, the one with the focus frame, is the selected row.
    void SelectCurrentRow();

    AccountDatabase& database_;
    DocumentListModel* model_ = nullptr;
    DocumentItemDelegate* delegate_ = nullptr;
    QString currentLocation_;
};
