#pragma once

#include "common/StringUtils.h"
#include "database/SqlValueText.h"

#include <QString>

#include <optional>

// A list of key=value items as a calendar event's "Calendar_Info" keeps them, joined with '/'.
// Keys are found without regard to case, the first item of a key counts; the setters append an
// item and never replace one.
class KeyValueList final
{
public:
    KeyValueList() = default;
    explicit KeyValueList(const QString& text);

    // The value's leading decimal integer, with its sign (0 when it has no digits); the default for
    // a missing key.
    int GetInt(const QString& key, int defaultValue) const;
    // True for a non-zero integer.
    bool GetBool(const QString& key, bool defaultValue) const;
    // RRGGBB text.
    ColorRef GetColor(const QString& key, ColorRef defaultValue) const;

    void SetInt(const QString& key, int value);
    // As 1 or 0.
    void SetBool(const QString& key, bool value);
    void SetColor(const QString& key, ColorRef color);
    void SetText(const QString& key, const QString& value);

    QString Join() const;

private:
    std::optional<QString> Find(const QString& key) const;

    StringArray items_;
};
