#pragma once

// Tests answer the explorer's modal dialogs as a person would: through their soft keys.

#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

inline QToolButton& Key(const QWidget& window, bool left)
{
    return *window.findChild<QToolButton*>(left ? QStringLiteral("LeftKey") : QStringLiteral("RightKey"));
}

// Runs the step on the modal dialog that the next exec() opens, looking for it until it is there:
// a dialog may open only once a timer of the program's has fired.
inline void OnNextDialog(std::function<void(QWidget&)> step, int triesLeft = 3000)
{
    QTimer::singleShot(0, [step = std::move(step), triesLeft]() mutable {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog && triesLeft > 0) {
            QTimer::singleShot(
                10, [step = std::move(step), triesLeft]() mutable { OnNextDialog(std::move(step), triesLeft - 1); });
            return;
        }
        ASSERT_NE(dialog, nullptr);
        step(*dialog);
    });
}
