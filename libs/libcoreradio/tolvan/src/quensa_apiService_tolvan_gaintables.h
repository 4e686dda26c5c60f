#pragma once

// Front-end gain against frequency, one column per LNA state, per model: the reported current,
// highest and lowest gain of a tuner come from these tables. The TolvanF family's table can be
// replaced from a text file "tolvanf_gain_ini.txt".
//
// A table is a run of bands; each band is a run of rows; a row is a start frequency in MHz and
// one gain in dB per LNA state.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tolvan/quensa_api/src/quensa_api_types.h"

class quensa_apiService_tolvan_log;

struct tolvan_GainTableT {
    int32_t lnaStates = 0;
    std::vector<int32_t> rowsPerBand;
    std::vector<float> rows;  // (1 + lnaStates) floats per row
    int32_t rowFloats() const { return 1 + lnaStates; }
};

// The model's table as it is in force now (the TolvanF family's may come from a gain file);
// null for a model without one. second: TolvanE tuner B.
std::shared_ptr<const tolvan_GainTableT> tolvan_GainTable(uint8_t hwVersion, bool second = false);

// Results of InitialiseMappingTableFromFile.
enum tolvan_GainFileResult : int32_t {
    tolvan_GainFile_Loaded = 0,
    tolvan_GainFile_CannotOpen = -1,
    tolvan_GainFile_WrongFormat = -2,
    tolvan_GainFile_BandCount = -3,
    tolvan_GainFile_NoGainFile = -4,
    tolvan_GainFile_OutOfMemory = -5,
    tolvan_GainFile_GroupCount = -6,
    tolvan_GainFile_GainCount = -7,
};

int32_t InitialiseMappingTableFromFile(const std::string& dir, uint8_t hwVersion);
int32_t UninitialiseMappingTableFromFile(uint8_t hwVersion);

// A tuner's index into its model's table: rows and first row of every band. It keeps the table
// alive, so a gain file released meanwhile cannot pull the rows from under it.
struct tolvan_GainBandIndexT {
    std::shared_ptr<const tolvan_GainTableT> table;
    std::array<int32_t, 14> count{};
    std::array<const float*, 14> first{};
    int32_t bands = 0;
};

// 0, or 1 for a model without gain tables. tuner 2 of a TolvanE uses the tuner-B table.
int32_t CreateGainMappingTable(tolvan_GainBandIndexT& index, uint8_t hwVersion, uint32_t tuner);

// What GetCurrentGainVals needs of the tuner.
struct tolvan_GainQueryT {
    uint8_t hwVersion = 0;
    uint32_t tuner = 1;
    uint32_t bandType = 0;
    bool amPortSelected = false;  // TolvanD AM port, TolvanE tuner A's AM port
    bool hdr = false;
    int32_t frfHz = 875000;
    double fSynthHz = 0.0;
    double lowIfHz = 0.0;
    double loOffsetHz = 0.0;
    uint32_t bwType = 0;  // kHz
    int32_t ifType = 0;   // kHz
    bool downConvertEnabled = false;
    int32_t lnaState = 0;
    int32_t ifGrInUse = 0;
    int32_t minGr = 0;
    bool dabNotchBitClear = false;
    uint32_t antennaSel = 0;
};

// 0, or 1 for a model without tables and for the TolvanE AM port out of its range (values then
// untouched).
int32_t GetCurrentGainVals(const tolvan_GainBandIndexT& index, const tolvan_GainQueryT& query,
                           quensa_api_GainValuesT& values, quensa_apiService_tolvan_log* log = nullptr);

// The band of the model's table for a frequency in MHz; -1 for the TolvanE AM port out of range.
int32_t tolvan_GainBand(uint8_t hwVersion, double fMHz, bool amPort, bool hdr, uint32_t tuner);
// The DAB-notch correction (dB) at f MHz; curve B for the TolvanF family.
double tolvan_DabNotchCorrection(double fMHz, bool curveB);
