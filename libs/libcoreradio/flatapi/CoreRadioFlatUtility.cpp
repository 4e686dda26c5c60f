// Flat entries of the small utility classes: audio routing, WFM de-emphasis, RDS group decoding
// and the display FFT windows.

#include "audio/CoreRadioAudioRoutingProcessor.h"
#include "display/CoreRadioFftWindow.h"
#include "dsp/CoreRadioWfmDemphasisFilter.h"
#include "flatapi/CoreRadioFlatCall.h"
#include "flatapi/KestruneEntries.h"
#include "rds/CoreRadioRdsGroupDecoder.h"

using namespace kestrune::flat;

// CoreRadioAudioRoutingProcessor

KESTRUNE_ENTRY CoreRadioAudioRoutingProcessor* new_CoreRadioAudioRoutingProcessor() {
    return KESTRUNE_CALL({ return new CoreRadioAudioRoutingProcessor(); });
}

KESTRUNE_ENTRY void delete_CoreRadioAudioRoutingProcessor(CoreRadioAudioRoutingProcessor* processor) {
    KESTRUNE_CALL({ delete processor; });
}

KESTRUNE_ENTRY void CoreRadioAudioRoutingProcessor_SetRoutingMode(CoreRadioAudioRoutingProcessor* processor,
                                                                  int mode) {
    // The step through uint32_t makes a negative mode wrap instead of staying negative: -1 reaches
    // the enum cast as 4294967295. No range check is made here.
    KESTRUNE_CALL({
        Self(processor, "CoreRadioAudioRoutingProcessor * is null")
            .SetRoutingMode(
                static_cast<CoreRadioAudioRoutingProcessor::RoutingMode>(static_cast<uint32_t>(mode)));
    });
}

KESTRUNE_ENTRY void CoreRadioAudioRoutingProcessor_Execute(CoreRadioAudioRoutingProcessor* processor,
                                                           float* source, float* destination,
                                                           unsigned int count) {
    // The processor is looked up before the count is tested, so a null processor is reported even
    // when there is nothing to route.
    KESTRUNE_CALL({
        auto& routing = Self(processor, "CoreRadioAudioRoutingProcessor * is null");
        if (count < 2) {
            // Leaves before the buffers are checked, so a host may pass null buffers with a count
            // of 0 or 1. From 2 upwards both must be present, the source being checked first.
            return;
        }
        Ref(source, "float const * is null");
        Ref(destination, "float * is null");
        routing.Execute(source, destination, count);
    });
}

// CoreRadioWfmDemphasisFilter

KESTRUNE_ENTRY CoreRadioWfmDemphasisFilter* new_CoreRadioWfmDemphasisFilter() {
    return KESTRUNE_CALL({ return new CoreRadioWfmDemphasisFilter(); });
}

KESTRUNE_ENTRY void delete_CoreRadioWfmDemphasisFilter(CoreRadioWfmDemphasisFilter* filter) {
    KESTRUNE_CALL({ delete filter; });
}

KESTRUNE_ENTRY void CoreRadioWfmDemphasisFilter_Configure(CoreRadioWfmDemphasisFilter* filter,
                                                          int timeConstant, double sampleRate) {
    // timeConstant is cast, not looked up, so the host must pass the numeric value of a
    // TimeConstant enumerator, not a time.
    KESTRUNE_CALL({
        Self(filter, "CoreRadioWfmDemphasisFilter * is null")
            .Configure(static_cast<CoreRadioWfmDemphasisFilter::TimeConstant>(timeConstant), sampleRate);
    });
}

// CoreRadioRdsGroupDecoder

KESTRUNE_ENTRY CoreRadioRdsGroupDecoder* new_CoreRadioRdsGroupDecoder() {
    return KESTRUNE_CALL({ return new CoreRadioRdsGroupDecoder(); });
}

KESTRUNE_ENTRY void delete_CoreRadioRdsGroupDecoder(CoreRadioRdsGroupDecoder* decoder) {
    KESTRUNE_CALL({ delete decoder; });
}

KESTRUNE_ENTRY void CoreRadioRdsGroupDecoder_ExecuteGroup(CoreRadioRdsGroupDecoder* decoder,
                                                          unsigned int blockA, unsigned int blockB,
                                                          unsigned int blockC, unsigned int blockD,
                                                          unsigned int versionB) {
    // An RDS group is four blocks with 16 information bits each. They are passed on in the order A
    // to D with no masking here, and any nonzero versionB means true.
    KESTRUNE_CALL({
        Self(decoder, "CoreRadioRdsGroupDecoder * is null")
            .ExecuteGroup(blockA, blockB, blockC, blockD, versionB != 0);
    });
}

KESTRUNE_ENTRY void CoreRadioRdsGroupDecoder_Reset(CoreRadioRdsGroupDecoder* decoder) {
    KESTRUNE_CALL({ Self(decoder, "CoreRadioRdsGroupDecoder * is null").Reset(); });
}

KESTRUNE_ENTRY void CoreRadioRdsGroupDecoder_SetIsRbdsPtyStandard(CoreRadioRdsGroupDecoder* decoder,
                                                                  unsigned int isRbds) {
    KESTRUNE_CALL({ Self(decoder, "CoreRadioRdsGroupDecoder * is null").SetIsRbdsPtyStandard(isRbds != 0); });
}

KESTRUNE_ENTRY void CoreRadioRdsGroupDecoder_SetUpdateCallback(
    CoreRadioRdsGroupDecoder* decoder, const CoreRadioRdsGroupDecoder::UpdateCallback* hook) {
    // The hook points to a std::function, not to a bare function. Null is reported and never
    // reaches the decoder, so it does not work as a way to remove a callback; an empty
    // std::function is a non-null hook and passes this check. The adjacent literals join into one
    // message.
    KESTRUNE_CALL({
        auto& rds = Self(decoder, "CoreRadioRdsGroupDecoder * is null");
        const auto& callback =
            Ref(hook,
                "std::function< void (CoreRadioRdsGroupDecoder::RdsUpdateType,uint16_t,"
                "std::string const &,std::string const &,std::string const &,bool) > const & is null");
        rds.SetUpdateCallback(callback);
    });
}

// CoreRadioFftWindow

KESTRUNE_ENTRY CoreRadioFftWindow* new_CoreRadioFftWindow() {
    return KESTRUNE_CALL({ return new CoreRadioFftWindow(); });
}

KESTRUNE_ENTRY void delete_CoreRadioFftWindow(CoreRadioFftWindow* window) {
    KESTRUNE_CALL({ delete window; });
}

KESTRUNE_ENTRY FloatArray* CoreRadioFftWindow_Build(unsigned int type, unsigned int size) {
    // Moves the built coefficients into a heap vector that the caller has to release. It can be
    // passed to CoreRadioFftWindow_Apply any number of times, since that entry only reads it.
    return KESTRUNE_CALL({
        return new FloatArray(
            CoreRadioFftWindow::Build(static_cast<CoreRadioFftWindow::WindowType>(type), size));
    });
}

KESTRUNE_ENTRY float CoreRadioFftWindow_GetCorrectionFactor(unsigned int type) {
    // Use the type number that was given to CoreRadioFftWindow_Build; otherwise the factor belongs
    // to another window.
    return KESTRUNE_CALL({
        return CoreRadioFftWindow::GetCorrectionFactor(static_cast<CoreRadioFftWindow::WindowType>(type));
    });
}

// Multiplies the first count samples by the coefficients; the count is cut to the number of
// coefficients, so a short vector is never read past its end.
KESTRUNE_ENTRY void CoreRadioFftWindow_Apply(complex_t* destination, complex_t* source,
                                             FloatArray* coefficients, unsigned int count) {
    // The coefficients are checked even for a count of 0, because the next test has to look into
    // the vector.
    KESTRUNE_CALL({
        const auto& window = Ref(coefficients, "std::vector< float > & is null");
        if (count == 0 || window.empty()) {
            // With no samples or no coefficients nothing is multiplied and the destination keeps
            // its content; null buffers are accepted in that case because their checks come later.
            return;
        }
        Ref(destination, "complex_t * is null");
        Ref(source, "complex_t const * is null");
        CoreRadioFftWindow::Apply(destination, source, window, count);
    });
}
