#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <vector>

struct DrawnText
{
    QString text;
    // Left end of the baseline, in the widget's coordinates.
    QPointF origin;
    qreal width = 0;
    // The clip in force, in the widget's coordinates; empty when none.
    QRectF clip;
};

// A paint device that keeps the texts drawn on it, each with where it went, and draws nothing else:
// what a widget paints, read as text. It has the resolution of the widget it stands in for, so
// texts are laid out and cut as on the screen.
class TextRecorder final : public QPaintDevice
{
public:
    explicit TextRecorder(const QWidget& like)
        : like_(like)
    { }

    const std::vector<DrawnText>& Texts() const { return engine_->texts; }

    QPaintEngine* paintEngine() const override { return engine_.get(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return like_.width();
        case PdmHeight:
            return like_.height();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return like_.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return like_.logicalDpiY();
        case PdmWidthMM:
            return like_.widthMM();
        case PdmHeightMM:
            return like_.heightMM();
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        { }

        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state()
                & (QPaintEngine::DirtyClipRegion | QPaintEngine::DirtyClipPath | QPaintEngine::DirtyClipEnabled
                    | QPaintEngine::DirtyTransform))
                clip = painter()->hasClipping() ? painter()->transform().mapRect(painter()->clipBoundingRect())
                                                : QRectF();
            if (state.state() & QPaintEngine::DirtyTransform)
                transform = state.transform();
        }
        void drawTextItem(const QPointF& origin, const QTextItem& item) override
        {
            texts.push_back({ item.text(), transform.map(origin), item.width(), clip });
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawPath(const QPainterPath&) override { }
        void drawRects(const QRectF*, int) override { }
        void drawLines(const QLineF*, int) override { }
        void drawEllipse(const QRectF&) override { }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { }

        std::vector<DrawnText> texts;
        QTransform transform;
        QRectF clip;
    };

    const QWidget& like_;
    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();
};

// The texts the widget draws when painted now, in the order drawn.
inline std::vector<DrawnText> DrawnTextsOf(QWidget& widget)
{
    TextRecorder recorder(widget);
    widget.render(&recorder);
    return recorder.Texts();
}

inline QStringList Strings(const std::vector<DrawnText>& texts)
{
    QStringList strings;
    for (const DrawnText& text : texts)
        strings << text.text;
    return strings;
}
