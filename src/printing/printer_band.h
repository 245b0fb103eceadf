#pragma once
// A paint device that passes what is painted on it to a painter of another
// device, leaving out the text and the pictures that lie wholly outside one
// band of it. A document's layout draws more than the page it is asked for:
// the last line of a paragraph above the page's top is drawn as well, hidden
// by the clip but still in a PDF's text, where a search or a screen reader
// meets it on two pages.

#include <QPaintDevice>
#include <QRectF>

#include <memory>

class QPainter;

namespace ilvor::printer::detail {

class PageBand : public QPaintDevice {
public:
    // Painting on this device goes to target, whose device this one measures
    // as; band is in that device's pixels.
    PageBand(QPainter& target, const QRectF& band);
    ~PageBand() override;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QPaintDevice& target_device_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace ilvor::printer::detail
