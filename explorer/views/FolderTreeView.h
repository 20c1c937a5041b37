#pragma once

#include <QString>
#include <QTreeView>

class AccountDatabase;
class FolderTreeModel;

// The folders of the knowledge base, each with the number of its documents; the selected folder's
// location is what the document list shows. A double-click on a folder, as Return, is left to the
// window; it does not open or close the folder.
class FolderTreeView final : public QTreeView
{
    Q_OBJECT

public:
    explicit FolderTreeView(AccountDatabase& database, QWidget* parent = nullptr);

    // Rebuilds the tree from the database, keeping the place a person left it at: the folders
    // open, the selected one (or, when it is gone, its nearest parent that remains) and the folder
    // at the top.
    void Reload();
    // Empty when nothing is selected.
    QString GetSelectedLocation() const;
    QString GetItemLocation(const QModelIndex& index) const;
    bool HasSelection() const;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    // Return or Enter on the tree.
    void ReturnPressed();

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Place;
    Place CurrentPlace() const;
    void GoTo(const Place& place);

    AccountDatabase& database_;
    FolderTreeModel* model_ = nullptr;
};
