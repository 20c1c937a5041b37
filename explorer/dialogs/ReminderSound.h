#pragma once

#include <QObject>

class QSoundEffect;

// The alarm of a reminder: "reminder.wav" (the home's own, else the one shipped with the
// program), played once; the desktop's beep where there is no such file or it cannot be played.
class ReminderSound final : public QObject
{
    Q_OBJECT

public:
    explicit ReminderSound(QObject* parent = nullptr);

    void Play();

private:
    QSoundEffect* effect_ = nullptr;
};
