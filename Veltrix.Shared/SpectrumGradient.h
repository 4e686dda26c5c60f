#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// How the area under a spectrum trace is filled and what colour its outline has. The palette
// controller builds these; the spectrum displays only read them.
class SpectrumGradient {
public:
    // A plain value: copied into the list, never shared between gradients.
    struct SpectrumGradientStop {
        SpectrumGradientStop(uint8_t a, uint8_t r, uint8_t g, uint8_t b, double stop)
            : A(a), R(r), G(g), B(b), Stop(stop) {}

        uint8_t A;
        uint8_t R;
        uint8_t G;
        uint8_t B;
        double Stop;  // 0 at one end of the gradient, 1 at the other
    };

    SpectrumGradient() = default;

    const std::vector<SpectrumGradientStop>& Stops() const { return stops_; }
    std::vector<SpectrumGradientStop>& Stops() { return stops_; }
    void SetStops(std::vector<SpectrumGradientStop> stops) { stops_ = std::move(stops); }

    // 0xRRGGBBAA: red in the most significant byte, alpha in the least.
    uint32_t OutlineColour() const { return outlineColour_; }
    void SetOutlineColour(uint32_t colour) { outlineColour_ = colour; }

private:
    std::vector<SpectrumGradientStop> stops_;
    uint32_t outlineColour_ = 0;
};
