/*
 * Plays the reminder file through a QSoundEffect that is made on first use and kept. It falls back
 * to the system beep when the path comes back empty or when the effect reports an error.
 */
#include "explorer/dialogs/ReminderSound.h"

#include "platform/AppPaths.h"

#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

using namespace Qt::StringLiterals;

ReminderSound::ReminderSound(QObject* parent)
    : QObject(parent)
{ }

void ReminderSound::Play()
{
    const QString file = ShippedFilePath(u"reminder.wav"_s);
    if (file.isEmpty()) {
        QApplication::beep();
        return;
    }
    // Created once; later calls replay the effect already loaded.
    if (!effect_) {
        effect_ = new QSoundEffect(this);
        // Without an audio device or a multimedia back end the effect cannot load.
        connect(effect_, &QSoundEffect::statusChanged, this, [this] {
            if (effect_->status() == QSoundEffect::Error)
                QApplication::beep();
        });
        effect_->setSource(QUrl::fromLocalFile(file));
    }
    effect_->play();
}
