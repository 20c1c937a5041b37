#pragma once

#include <QString>
#include <QTest>
#include <QWebEnginePage>

#include <memory>
#include <optional>

// The text a page shows, or an empty one when it gave no answer within waitMs. The page answers
// through a callback that may come after the wait has given up (a page replaced while asked answers
// late, one that goes with its dialog answers with an empty text), so the answer lands in state the
// callback shares, never on the caller's stack.
inline QString ShownPageText(const QWebEnginePage& page, int waitMs)
{
    const auto text = std::make_shared<std::optional<QString>>();
    page.toPlainText([text](const QString& shown) { *text = shown; });
    static_cast<void>(QTest::qWaitFor([&text] { return text->has_value(); }, waitMs));
    return text->value_or(QString());
}
