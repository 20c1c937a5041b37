#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QWebEnginePage;

// What a page may cost, whatever it holds. A phone's document with a score of photos takes the
// engine's page process a few hundred megabytes and a load of well under a second; the bounds
// leave room for many times that.
inline constexpr qint64 kPageMemoryBytes = qint64(1) << 30;
inline constexpr std::chrono::milliseconds kPageLoadTime = std::chrono::seconds(30);

// Keeps a page's cost within its bounds where the engine spends it: the engine process that
// renders the page may hold no more than the bound in RAM (checked ten times a second), nor take
// more memory of its own than the bound beyond what it had when first seen (the kernel refuses it
// more, and it ends: a sudden growth the check would see too late), and a load ends within its
// time. The RAM counts the shared memory the engine decodes pictures into, which the kernel's bound
// does not. Past a bound the process is ended, or the load stopped while there is none, and
// Exceeded follows, as it does whenever the page's process ends before its time.
class PageBounds final : public QObject
{
    Q_OBJECT

public:
    explicit PageBounds(QWebEnginePage& page);

    // Tests take bounds that are quickly reached: what the process may hold in RAM before it is
    // ended (the memory the kernel gives it stays bounded by kPageMemoryBytes), and the load time.
    void SetBounds(qint64 residentBytes, std::chrono::milliseconds loadTime);

Q_SIGNALS:
    void Exceeded();

private:
    void WatchProcess();
    void EndLoad();
    bool EndPageProcess(qint64 process);

    QWebEnginePage& page_;
    qint64 residentBytes_ = kPageMemoryBytes;
    QTimer processWatch_;
    QTimer loadTime_;
    // The page's process whose memory the kernel bounds already, and the one ended for its cost,
    // which the page may name a moment longer.
    qint64 limitedProcess_ = 0;
    qint64 endedProcess_ = 0;
};
