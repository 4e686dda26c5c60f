#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Veltrix.Shared/SpectrumGradient.h"

// 256 colours, entry i for waterfall level i: red in bits 0-7, green 8-15, blue 16-23, alpha
// 24-31 (the waterfall control's own table type).
using WaterfallPaletteTable = std::array<uint32_t, 256>;

// Name -> value in insertion order. The pickers refer to entries by position, so a replaced
// entry keeps its place and a new one goes to the end. Names compare exactly.
template <typename V>
class NamedColourSchemes {
public:
    using Entry = std::pair<std::string, V>;

    void Put(const std::string& name, V value) {
        for (auto& entry : entries_) {
            if (entry.first == name) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.emplace_back(name, std::move(value));
    }
    const V* Find(const std::string& name) const {
        for (const auto& entry : entries_) {
            if (entry.first == name) {
                return &entry.second;
            }
        }
        return nullptr;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        names.reserve(entries_.size());
        for (const auto& entry : entries_) {
            names.push_back(entry.first);
        }
        return names;
    }
    size_t Size() const { return entries_.size(); }
    const Entry& At(size_t index) const { return entries_.at(index); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// Waterfall palettes and spectrum gradients by name. Complete once constructed; only read after.
class IColourPaletteController {
public:
    virtual ~IColourPaletteController() = default;

    virtual const NamedColourSchemes<WaterfallPaletteTable>& WaterfallPalettes() const = 0;
    virtual const NamedColourSchemes<SpectrumGradient>& SpectrumGradients() const = 0;
    // Both always name an entry.
    virtual std::string DefaultWaterfallPaletteKey() const = 0;
    virtual std::string DefaultSpectrumGradientKey() const = 0;
};
