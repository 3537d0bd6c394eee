#include "ui/lecture/edit_feature.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qs {

namespace {

constexpr int kPadding = 12;
constexpr int kMinimumHeight = 64;
constexpr int kIconSide = 32;
constexpr double kIconPoints = 14;
constexpr double kIconRing = 1.5;
constexpr double kCornerRadius = 18;
constexpr double kBorder = 2;

// The symbol on its disc.
class FeatureIcon : public QWidget {
public:
    FeatureIcon(Symbol symbol, QWidget *parent) : QWidget(parent), symbol_(symbol)
    {
        setFixedSize(kIconSide, kIconSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, kIconSide, kIconSide);
        paintInkBordered(painter, circle, Palette::highlight(), 999, kIconRing, Palette::ink());
        const double side = symbolSide(kIconPoints);
        paintSymbol(painter, symbol_, SymbolWeight::medium,
                    QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side), Palette::ink());
    }

private:
    Symbol symbol_;
};

} // namespace

EditFeature::EditFeature(Symbol systemImage, const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent),
      symbol_(systemImage),
      title_(new TextLabel(title, TypeStyle::smallSemibold, ColorToken::ink, this)),
      detail_(new TextLabel(detail, TypeStyle::caption, ColorToken::muted, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(12);
    row->addWidget(new FeatureIcon(systemImage, this), 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(1);
    text->addWidget(title_);
    text->addWidget(detail_);
    row->addLayout(text, 1);
    row->setAlignment(text, Qt::AlignVCenter);
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(title + QStringLiteral(", ") + detail);
}

QString EditFeature::title() const { return title_->text(); }

QString EditFeature::detail() const { return detail_->text(); }

void EditFeature::setDetail(const QString &detail)
{
    detail_->setText(detail);
    setAccessibleName(title_->text() + QStringLiteral(", ") + detail);
}

void EditFeature::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintInkBordered(painter, QRectF(rect()), Palette::surface(), kCornerRadius, kBorder, Palette::ink());
}

} // namespace qs
