#include "explorer/window/StatusPageWidget.h"

#include "explorer/core/ResourceIds.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QProgressBar* MakeProgress(int id, QWidget* parent)
{
    auto* bar = WithControlId(new QProgressBar(parent), id);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

} // namespace

StatusPageWidget::StatusPageWidget(QWidget* parent)
    : QWidget(parent)
    , objects_(MakeProgress(IdcObjectsProgress, this))
    , transfer_(MakeProgress(IdcTransferProgress, this))
    , log_(WithControlId(new QPlainTextEdit(this), IdcLog))
{
    setObjectName(u"StatusPage"_s);
    log_->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(WithControlId(new QLabel(u"Objects:"_s, this), IdcObjectsLabel));
    layout->addWidget(objects_);
    layout->addWidget(WithControlId(new QLabel(u"Download/Upload"_s, this), IdcTransferLabel));
    layout->addWidget(transfer_);
    layout->addWidget(log_, 1);
}

void StatusPageWidget::AppendLog(const QString& text)
{
    log_->appendPlainText(text);
    log_->moveCursor(QTextCursor::End);
}

void StatusPageWidget::SetProgress(QProgressBar& bar, int position, int maximum)
{
    if (bar.maximum() != maximum)
        bar.setRange(0, maximum);
    bar.setValue(position);
}
