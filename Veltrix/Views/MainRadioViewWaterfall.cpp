// The waterfall's side of the pane's code behind, kept apart from the view model's header (the
// two declare a palette enumeration each).
#include "MainRadioView.h"

#include "Spectrum.h"
#include "Waterfall.h"

void MainRadioView::FindWaterfall() {
    // The cast gives null when the lookup finds nothing or finds an element of another type, which
    // is why the methods below test the pointer before using it.
    _waterfall = qobject_cast<Waterfall*>(Named("Waterfall"));
    // Converting to the base class needs Waterfall's full definition, so it is done here; code
    // that sees only the forward declaration can still use the result as a QQuickItem.
    _waterfallItem = _waterfall;
}

void MainRadioView::WireWaterfall() {
    if (!_waterfall) {
        return;
    }
    connect(_waterfall, &QQuickItem::widthChanged, this, &MainRadioView::DisplayWidthChanged);
    connect(_waterfall, &Waterfall::OnRequestWaterfallPalette, this, &MainRadioView::RequestWaterfallPalette);
    connect(_waterfall, &Waterfall::OnFrequencyChanged, this, &MainRadioView::TunedFrequencyChanged);
    connect(_waterfall, &Waterfall::OnBandwidthChanged, this, &MainRadioView::FilterBandwidthChanged);
    // The signal carries scale before zoom while the handler takes zoom before scale, so the
    // lambda puts them in order.
    connect(_waterfall, &Waterfall::OnScaleChanged, this,
            [this](qint64 offset, float scale, int zoom) { WaterfallScaleChanged(offset, zoom, scale); });
    connect(_waterfall, &Waterfall::OnDisplayOffsetChanged, this, [this](qint64 offset) {
        // The spectrum adopts the offset first, then the same value goes through the handler, so
        // both displays keep one window.
        if (_spectrum) {
            _spectrum->AdoptViewOffset(offset);
        }
        ViewOffsetChanged(offset);
    });
    connect(_waterfall, &Waterfall::OnZoomIn, this, [this] { WaterfallZoom(true); });
    connect(_waterfall, &Waterfall::OnZoomOut, this, [this] { WaterfallZoom(false); });
    // A key bound before the wiring asked with nobody listening.
    if (!_waterfall->plotWaterfallPaletteKey().isEmpty()) {
        RequestWaterfallPalette(_waterfall->plotWaterfallPaletteKey());
    }
}

void MainRadioView::AdoptWaterfallViewOffset(qint64 offset) {
    if (_waterfall) {
        _waterfall->AdoptViewOffset(offset);
    }
}

// The span only borrows the row's bytes from the caller.
void MainRadioView::HandRowToWaterfall(std::span<const uint8_t> row) {
    if (_waterfall) {
        _waterfall->OnBinsReady(row);
    }
}

void MainRadioView::SetWaterfallPalette(const std::array<uint32_t, 256>& palette) {
    if (_waterfall) {
        _waterfall->SetPaletteGradient(palette);
    }
}

uint64_t MainRadioView::WaterfallRowsDrawn() const {
    // Zero also stands for a view without a waterfall.
    return _waterfall ? _waterfall->RowsDrawn() : 0;
}

uint64_t MainRadioView::WaterfallRowsDropped() const {
    return _waterfall ? _waterfall->RowsDropped() : 0;
}
