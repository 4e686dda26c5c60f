/*
 * Gives field-by-field access to one decoder update that lives in the engine. The class adds no
 * data members of its own, so a getter sees what the engine object holds at that moment. Text
 * getters return a std::string by value, which a later setter call cannot change.
 */
#pragma once

// One report of the RDS group decoder.

#include <cstdint>
#include <string>

#include "EngineProxy.h"
#include "Veltrix.Shared/CoreRadioListeners.h"

namespace veltrix::native {

using RdsUpdateType = veltrix::RdsUpdateType;

class CoreRadioRdsGroupDecoderUpdate : public EngineProxy<CoreRadioRdsGroupDecoderUpdate> {
public:
    static constexpr const char* kClassName = "CoreRadioRdsGroupDecoderUpdate";

    CoreRadioRdsGroupDecoderUpdate();
    CoreRadioRdsGroupDecoderUpdate(void* address, bool owns) : EngineProxy(address, owns) {}

    RdsUpdateType _updateType() const;
    void set__updateType(RdsUpdateType value);
    uint32_t _piCode() const;
    void set__piCode(uint32_t value);
    std::string _programService() const;
    void set__programService(Text value);
    std::string _radioText() const;
    void set__radioText(Text value);
    std::string _programType() const;
    void set__programType(Text value);
    bool _isAText() const;
    void set__isAText(bool value);

    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native
