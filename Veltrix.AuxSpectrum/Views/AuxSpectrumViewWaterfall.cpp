// The waterfall's side of the pane's code behind.
#include "AuxSpectrumView.h"
#include "Waterfall.h"

void AuxSpectrumView::FindWaterfall() {
    waterfall_ = qobject_cast<Waterfall*>(Named("AuxWaterfall"));
}

void AuxSpectrumView::WireWaterfall() {
    if (!waterfall_) {
        return;
    }
    connect(waterfall_, &Waterfall::OnRequestWaterfallPalette, this,
            &AuxSpectrumView::RequestWaterfallPalette);
    // A key bound before the wiring asked with nobody listening.
    if (!waterfall_->plotWaterfallPaletteKey().isEmpty()) {
        RequestWaterfallPalette(waterfall_->plotWaterfallPaletteKey());
    }
}

void AuxSpectrumView::HandRowToWaterfall(std::span<const uint8_t> row) {
    if (waterfall_) {
        waterfall_->OnBinsReady(row);
    }
}

void AuxSpectrumView::SetWaterfallPalette(const std::array<uint32_t, 256>& palette) {
    if (waterfall_) {
        waterfall_->SetPaletteGradient(palette);
    }
}
