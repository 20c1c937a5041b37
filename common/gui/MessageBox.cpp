/*
 * Shows modal message boxes whose buttons, icon and default button come from bit fields of an
 * unsigned flags value, and maps the pressed button back to a numeric result. The public entry
 * points fill a MessageBoxRequest with the environment's name as title and an owner window. They
 * then hand it to the installed responder if there is one, or else build and run a QMessageBox.
 * The responder is a single function-local static that SetMessageBoxResponder replaces. The
 * error-box and string-id forms only build the text and delegate to ShowMessageBox.
 */
#include "common/gui/MessageBox.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/Translator.h"

#include <QApplication>
#include <QMessageBox>

#include <span>
#include <utility>

namespace {

// A function-local static, so the responder is built on its first use; it stays an empty
// std::function until one is set.
MessageBoxResponder& Responder()
{
    static MessageBoxResponder responder;
    return responder;
}

// Pairs a Qt standard button with the result code returned when that button is pressed.
struct ButtonAnswer
{
    QMessageBox::StandardButton button;
    int result;
};

// Each table's order is what the default-button nibble indexes: in kAbortRetryIgnore,
// MbDefaultButton3 (0x200) gives index 2, which is Ignore.
constexpr ButtonAnswer kOk[] = { { QMessageBox::Ok, IdOk } };
constexpr ButtonAnswer kOkCancel[] = { { QMessageBox::Ok, IdOk }, { QMessageBox::Cancel, IdCancel } };
constexpr ButtonAnswer kAbortRetryIgnore[]
    = { { QMessageBox::Abort, IdAbort }, { QMessageBox::Retry, IdRetry }, { QMessageBox::Ignore, IdIgnore } };
constexpr ButtonAnswer kYesNoCancel[]
    = { { QMessageBox::Yes, IdYes }, { QMessageBox::No, IdNo }, { QMessageBox::Cancel, IdCancel } };
constexpr ButtonAnswer kYesNo[] = { { QMessageBox::Yes, IdYes }, { QMessageBox::No, IdNo } };
constexpr ButtonAnswer kRetryCancel[] = { { QMessageBox::Retry, IdRetry }, { QMessageBox::Cancel, IdCancel } };

// The buttons of a flag's button set, in the order the default-button bits count them.
std::span<const ButtonAnswer> ButtonSet(unsigned flags)
{
    // Reads the low nibble. The values 0x6 to 0xF match no case and get OK alone; for example,
    // 0x24 & 0xF is 4, which gives Yes and No.
    switch (flags & 0xF) {
    case MbOkCancel:
        return kOkCancel;
    case MbAbortRetryIgnore:
        return kAbortRetryIgnore;
    case MbYesNoCancel:
        return kYesNoCancel;
    case MbYesNo:
        return kYesNo;
    case MbRetryCancel:
        return kRetryCancel;
    default:
        return kOk;
    }
}

QMessageBox::Icon IconOf(unsigned flags)
{
    // Reads the second nibble: 0x24 & 0xF0 is 0x20, which gives Question. The values 0x50 to 0xF0
    // show no icon.
    switch (flags & 0xF0) {
    case MbIconError:
        return QMessageBox::Critical;
    case MbIconQuestion:
        return QMessageBox::Question;
    case MbIconExclamation:
        return QMessageBox::Warning;
    case MbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ExecMessageBox(const MessageBoxRequest& request)
{
    const std::span<const ButtonAnswer> answers = ButtonSet(request.flags);
    // The box starts with no buttons, so it ends up with exactly the table's buttons, in table
    // order.
    QMessageBox box(IconOf(request.flags), request.title, request.text, QMessageBox::NoButton, request.owner);
    for (const ButtonAnswer& answer : answers)
        box.addButton(answer.button);
    // The third nibble is a zero-based index into the set: 0x103 gives 1, which is No in
    // Yes/No/Cancel. An index past the set, such as 0x200 with OK alone, sets no default button
    // here.
    const std::size_t defaultIndex = (request.flags >> 8) & 0xF;
    if (defaultIndex < answers.size())
        box.setDefaultButton(answers[defaultIndex].button);
    box.exec();
    // A box closed without a click (Escape or reject) yields a value that matches no table entry,
    // so the fallback below answers.
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const ButtonAnswer& answer : answers) {
        if (answer.button == pressed)
            return answer.result;
    }
    // Closed without a button: a lone OK button counts as pressed, any other set as cancelled.
    return answers.size() == 1 ? IdOk : IdCancel;
}

} // namespace

void SetMessageBoxResponder(MessageBoxResponder responder)
{
    Responder() = std::move(responder);
}

int ShowMessageBox(const QString& text, unsigned flags, QWidget* owner)
{
    // Checked before a request exists, so neither the responder nor a box is involved. Bit 0x4 is
    // set in both MbYesNo (0x4) and MbRetryCancel (0x5), so both answer IdYes, while 0 and 0x30
    // answer IdCancel.
    if (text.isEmpty())
        return (flags & 0x4) ? IdYes : IdCancel;
    // The fallback owner, the active window, may itself be null.
    const MessageBoxRequest request { GetAppEnvironment()->GetName(), text, flags,
        owner ? owner : QApplication::activeWindow() };
    // A set responder takes the place of the box completely.
    if (Responder())
        return Responder()(request);
    return ExecMessageBox(request);
}

int ShowMessageBox(StringId id, const QString& argument, unsigned flags, QWidget* owner)
{
    // The tests show that a "%1" inside the argument stays as literal text.
    return ShowMessageBox(FormatMessageText(id, argument), flags, owner);
}

int ShowErrorBox(const QString& text, quint32 code, QWidget* owner)
{
    // Copied because AppendErrorCode changes the string in place. The tests show that code 0 adds
    // nothing and code 5 adds "\n\nError Code: 0x5".
    QString message = text;
    AppendErrorCode(message, code);
    return ShowMessageBox(message, MbIconExclamation | MbOk, owner);
}

int ShowErrorBox(StringId id, quint32 code, QWidget* owner)
{
    // An id without a string gives an empty text, which shows nothing.
    return ShowErrorBox(GetTranslatedString(id), code, owner);
}
