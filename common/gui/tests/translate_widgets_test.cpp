/*
 * Tests TranslateWindow and TranslateMenu against a German translation file written into the test
 * program's home folder. Suite setup records language 0x0407 in the registry, writes key=value
 * lines under translations/1031, and loads them. The two tests then build a dialog and a menu tree
 * and check which texts changed and which kept their original. A chained entry (Account to Konto,
 * Konto to another text) shows that each text is translated only once.
 */
#include "common/Registry.h"
#include "common/Translator.h"
#include "common/gui/TranslateWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// German translations in a home of this test program's own.
class TranslateWidgetsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The test main sets this variable to a fresh temporary folder, so the files written here
        // stay out of the user's data.
        const QString home = qEnvironmentVariable("NUOVAULT_HOME");
        ASSERT_TRUE(
            WriteRegDword(RegRoot::CurrentUser, u"Software\\Korvane\\NuoTranslations"_s, u"NuoVault"_s, 0x0407));
        // 1031 is the decimal form of the language value 0x0407 written above.
        ASSERT_TRUE(QDir().mkpath(home + u"/translations/1031"_s));
        QFile file(home + u"/translations/1031/gui_translate_widgets_test.ini"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Keys are the English texts and values their translations. "Konto=Account again" would
        // show if any text were translated a second time.
        file.write(u"Create Account=Konto anlegen\n"
                   "User name:=Benutzername:\n"
                   "OK=Bestaetigen\n"
                   "Account=Konto\n"
                   "Remember=Merken\n"
                   "Password:=Kennwort:\n"
                   "Konto=Account again\n"
                   "New Note=Neue Notiz\n"
                   "View=Ansicht\n"
                   "Folders=Ordner\n"
                   "Sort=Sortieren\n"
                   "By Date=Nach Datum\n"_s.toUtf8());
        file.close();
        // Any failed step above aborts the suite setup before a test runs.
        ASSERT_TRUE(LoadTranslations(u"NuoVault"_s));
    }
};

TEST_F(TranslateWidgetsTest, TranslatesTitlesLabelsAndButtonsOnceButNoInputs)
{
    QDialog dialog;
    dialog.setWindowTitle(u"Create Account"_s);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(u"User name:"_s);
    // The line edit holds the same text as the label, yet it must keep that text.
    auto* edit = new QLineEdit(u"User name:"_s);
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->addItem(u"OK"_s);
    // Both the edit text and the item have translations in the file, so an unchanged combo box
    // shows that inputs are skipped.
    combo->setEditText(u"Remember"_s);
    auto* notes = new QPlainTextEdit(u"OK"_s);
    auto* button = new QPushButton(u"OK"_s);
    auto* untranslated = new QLabel(u"Not in the file"_s);
    // Nested one level down, in a container that is neither a label nor a button.
    auto* container = new QWidget;
    // The group box and its children sit two levels below the dialog, reached only because the
    // descendant search goes to any depth.
    auto* group = new QGroupBox(u"Account"_s, container);
    auto* check = new QCheckBox(u"Remember"_s, group);
    auto* nestedLabel = new QLabel(u"Password:"_s, group);
    // Adding a widget to the layout makes it a child of the dialog.
    for (QWidget* widget :
        std::initializer_list<QWidget*> { label, edit, combo, notes, button, untranslated, container })
        layout->addWidget(widget);

    TranslateWindow(&dialog);

    EXPECT_EQ(dialog.windowTitle(), u"Konto anlegen"_s);
    EXPECT_EQ(label->text(), u"Benutzername:"_s);
    EXPECT_EQ(button->text(), u"Bestaetigen"_s);
    EXPECT_EQ(untranslated->text(), u"Not in the file"_s);
    // Translated once: "Konto" has a translation of its own, which is not applied.
    EXPECT_EQ(group->title(), u"Konto"_s);
    EXPECT_EQ(check->text(), u"Merken"_s);
    EXPECT_EQ(nestedLabel->text(), u"Kennwort:"_s);
    // The checks that follow confirm that every input widget kept its contents.
    EXPECT_EQ(edit->text(), u"User name:"_s);
    EXPECT_EQ(combo->currentText(), u"Remember"_s);
    EXPECT_EQ(combo->itemText(0), u"OK"_s);
    EXPECT_EQ(notes->toPlainText(), u"OK"_s);
}

TEST_F(TranslateWidgetsTest, TranslatesMenusAtAnyDepth)
{
    QMenuBar bar;
    // A QMenu's title is the text of its menu action, so translating action texts also renames
    // menus.
    QMenu* menu = bar.addMenu(u"View"_s);
    QAction* newNote = menu->addAction(u"New Note"_s);
    QAction* separator = menu->addSeparator();
    QMenu* sub = menu->addMenu(u"Sort"_s);
    QAction* byDate = sub->addAction(u"By Date"_s);
    // "By Size" has no entry in the file and must stay as it is.
    QAction* other = sub->addAction(u"By Size"_s);
    QMenu* deeper = sub->addMenu(u"Folders"_s);
    // "OK" at the third level reuses a dialog string, showing that menus read the same table at
    // any depth.
    QAction* deepest = deeper->addAction(u"OK"_s);

    TranslateMenu(&bar);

    EXPECT_EQ(menu->title(), u"Ansicht"_s);
    EXPECT_EQ(newNote->text(), u"Neue Notiz"_s);
    EXPECT_TRUE(separator->isSeparator());
    // Separators are skipped, so they gain no text.
    EXPECT_TRUE(separator->text().isEmpty());
    EXPECT_EQ(sub->title(), u"Sortieren"_s);
    EXPECT_EQ(byDate->text(), u"Nach Datum"_s);
    EXPECT_EQ(other->text(), u"By Size"_s);
    EXPECT_EQ(deeper->title(), u"Ordner"_s);
    EXPECT_EQ(deepest->text(), u"Bestaetigen"_s);

    // A standalone popup menu works as well as a menu bar, and a null menu simply returns.
    QMenu popup;
    QAction* item = popup.addAction(u"New Note"_s);
    TranslateMenu(&popup);
    EXPECT_EQ(item->text(), u"Neue Notiz"_s);
    TranslateMenu(nullptr);
}

} // namespace
