#pragma once

#include <QAbstractScrollArea>
#include <QImage>

// A picture in a scrolling view: fitted to the view (scaled down, never enlarged, centred) or at
// its actual size with scroll bars, starting at the top left. Rotations turn the picture in
// memory and mark it modified.
class ImageView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ImageView(QWidget* parent = nullptr);

    // The picture as LoadImageFromFile reads it: scaled down when it is too large to hold whole.
    // False, with the view unchanged and the person's words on why, when it cannot be read.
    bool LoadImage(const QString& path, QString& reason);
    // The loaded picture's size in its file, as it is seen, and whether the file held only part of it.
    QSize StoredSize() const { return storedSize_; }
    bool IsPartial() const { return partial_; }
    // By the angle in degrees, clockwise; rotations add up. False, with the picture as it was,
    // without a picture or without the memory for the turned one.
    bool Rotate(double angle);
    void SetActualSize(bool actualSize);
    bool IsActualSize() const { return actualSize_; }
    bool IsModified() const { return modified_; }
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The scroll range: the picture's size at actual size, none when fitted; back at the origin.
    void ResetScrollSizes();

    QImage image_;
    QSize storedSize_;
    bool partial_ = false;
    bool modified_ = false;
    bool actualSize_ = false;
};
