#pragma once

#include "common/StringResources.h"

#include <QString>

#include <functional>

class QWidget;

// Message box flags as the callers give them: the button set in the low four bits, the icon in the
// next four, the default button in the four above (0x30 is an exclamation icon with an OK button).
enum MessageBoxFlags : unsigned
{
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbAbortRetryIgnore = 0x2,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbRetryCancel = 0x5,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconExclamation = 0x30,
    MbIconInformation = 0x40,
    MbDefaultButton2 = 0x100,
    MbDefaultButton3 = 0x200,
};

// The button that closed a box.
enum MessageBoxResult : int
{
    IdOk = 1,
    IdCancel = 2,
    IdAbort = 3,
    IdRetry = 4,
    IdIgnore = 5,
    IdYes = 6,
    IdNo = 7,
};

// What a box would show.
struct MessageBoxRequest
{
    QString title;
    QString text;
    unsigned flags = 0;
    QWidget* owner = nullptr;
};

// While a responder is set, boxes are answered by it and never shown, so tests never wait for a
// person. An empty responder shows boxes again.
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

// Shows a modal box titled with the product name and returns the button pressed. An empty text
// shows nothing and answers IdYes when bit 0x4 of the flags is set, else IdCancel. Without an
// owner the active window owns the box.
int ShowMessageBox(const QString& text, unsigned flags, QWidget* owner = nullptr);

// The translated string resource filled with one argument.
int ShowMessageBox(StringId id, const QString& argument, unsigned flags, QWidget* owner = nullptr);

// The text with the error-code line of a non-zero code, an exclamation icon and an OK button.
int ShowErrorBox(const QString& text, quint32 code, QWidget* owner = nullptr);
int ShowErrorBox(StringId id, quint32 code, QWidget* owner = nullptr);
