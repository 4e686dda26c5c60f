#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "display/ICoreRadioDeviceFft.h"

// Settings, client table and byte rows of a display FFT. Turns each row of levels (dB, one per
// bin, lowest frequency first) into rows of bytes fitted to a display's level range and pixel
// width, with zoom and pan: one row for the main callback in single-client mode, one per client
// in multi-client mode.
//
// Every value that reaches allocation or the mapping is checked where it comes in: transform
// sizes, widths, rates, zoom factors and prescale spans outside their range are refused, so a
// remote client cannot make a row read or write outside its arrays.
class CoreRadioDeviceFftBase : public ICoreRadioDeviceFft {
public:
    static constexpr unsigned int kMinFftSize = 16;
    static constexpr unsigned int kMaxFftSize = 1u << 20;
    static constexpr unsigned int kMaxOutputWidth = 1u << 16;
    static constexpr double kMaxInputSampleRate = 1e9;

    static constexpr int kDefaultTopLevel = -24;
    static constexpr int kDefaultBottomLevel = -136;
    static constexpr unsigned int kDefaultOutputWidth = 128;
    static constexpr unsigned int kDefaultClientOutputWidth = 256;

    // A part of a row of levels: count bins from start.
    struct Span {
        uint32_t start = 0;
        uint32_t count = 0;
    };

    explicit CoreRadioDeviceFftBase(bool multipleClients);
    ~CoreRadioDeviceFftBase() override;

    CoreRadioDeviceFftBase(const CoreRadioDeviceFftBase&) = delete;
    CoreRadioDeviceFftBase& operator=(const CoreRadioDeviceFftBase&) = delete;

    bool Start() override;
    bool Stop() override;
    void SetInputSampleRate(double rate, unsigned int blockLengthMs) override;
    void SetOffset(long offsetHz) override;
    // Zoom factors that are not positive and finite are refused.
    void SetScale(float scale) override;
    void SetCorrection(float correctionDb) override;
    float GetCorrection() const override;
    void SetFftSize(unsigned int size) override;
    void SetFixedFftSize(unsigned int size) override;
    unsigned int GetFftSize() const override;
    void SetFftPerSecond(unsigned int rate) override;
    unsigned int GetFftPerSecond() const override;
    void SetTopLevel(int levelDb) override;
    void SetBottomLevel(int levelDb) override;
    // 0 and widths above kMaxOutputWidth are ignored.
    void SetOutputWidth(unsigned int width) override;
    void SetWindowType(CoreRadioFftWindow::WindowType type) override;
    void SetMeasureNoiseFloorEnable(bool enable) override;
    // Always true: an id already present gets a fresh record with the defaults.
    bool AddClient(unsigned long clientId) override;
    bool RemoveClient(unsigned long clientId) override;
    void SetCallback(const RowCallback& callback) override;
    void SetNoiseFloorCallback(const NoiseFloorCallback& callback) override;
    void SetClientCallback(const ClientRowCallback& callback) override;
    void SetFftRateChangedCallback(const RateChangedCallback& callback) override;
    void SetClientTopLevel(unsigned long clientId, int levelDb) override;
    void SetClientBottomLevel(unsigned long clientId, int levelDb) override;
    // 0 gives an empty row; widths above kMaxOutputWidth are ignored.
    void SetClientOutputWidth(unsigned long clientId, unsigned int width) override;
    void SetClientScale(unsigned long clientId, float scale) override;
    void SetClientOffset(unsigned long clientId, long offsetHz) override;
    // A bandwidth that is not positive and finite is refused (nothing changes). The result is the
    // bandwidth of the extract the client's rows will really show (whole bins, clamped to the
    // row), or the input rate when the client shows the whole row.
    double SetClientPreScaleEnable(unsigned long clientId, long offsetHz, double bandwidthHz) override;
    void SetClientPreScaleDisable(unsigned long clientId) override;

    bool IsMultipleClients() const { return _multipleClients; }
    double GetInputSampleRate() const { return _inputSampleRate; }
    CoreRadioFftWindow::WindowType GetWindowType() const { return _windowType; }
    bool GetMeasureNoiseFloorEnable() const { return _measureNoiseFloor; }

    static bool IsValidFftSize(unsigned int size);
    static bool IsValidInputSampleRate(double rate);
    // Maps count levels (spanning rate Hz) onto width bytes with zoom, pan (Hz from the centre)
    // and the level range [bottom, top]; each byte takes the highest level of the bins under it
    // when there are more bins than bytes, else the nearest bin.
    static void MapLevels(const float* levels, uint32_t count, double rate, float zoom, int64_t offsetHz,
                          int bottomDb, int topDb, unsigned char* row, uint32_t width);
    // One level as a byte: 0 at or below bottom, about 255 at or above top.
    static unsigned char LevelToByte(float level, int bottomDb, int topDb);
    // The bins a prescale extract covers in a row of fftSize levels spanning rate Hz: from the
    // bin of offsetHz (relative to the centre), bandwidthHz wide in whole bins, at least one bin
    // and never past the end of the row.
    static Span CalculatePrescaleSpan(double rate, uint32_t fftSize, int64_t offsetHz, double bandwidthHz);

protected:
    // One row of count levels from the worker: byte rows for the main callback or every client.
    void Process(float* levels, uint32_t count);
    void ProcessSingle(float* levels, uint32_t count);
    void ProcessMultiple(float* levels, uint32_t count);
    std::shared_ptr<const NoiseFloorCallback> GetNoiseFloorCallback() const;

    std::atomic<double> _inputSampleRate{0.0};
    std::atomic<int64_t> _offset{0};
    std::atomic<unsigned int> _fftSize{1024};
    std::atomic<unsigned int> _framesPerSecond{25};
    std::atomic<CoreRadioFftWindow::WindowType> _windowType{CoreRadioFftWindow::Sin3};
    std::atomic<int> _topLevel{kDefaultTopLevel};
    std::atomic<int> _bottomLevel{kDefaultBottomLevel};
    std::atomic<unsigned int> _outputWidth{kDefaultOutputWidth};
    std::atomic<float> _scale{1.0f};
    std::atomic<float> _correction{0.0f};
    std::atomic<bool> _measureNoiseFloor{false};

private:
    struct Client {
        explicit Client(unsigned long clientId) : id(clientId) {}
        unsigned long id;
        int64_t offset = 0;
        float scale = 1.0f;
        int bottomLevel = kDefaultBottomLevel;
        int topLevel = kDefaultTopLevel;
        unsigned int outputWidth = kDefaultClientOutputWidth;
        std::vector<unsigned char> row;
        std::vector<float> extract;
        // Guards the three prescale fields; always taken inside the client table lock.
        std::mutex prescaleMutex;
        bool prescaleEnabled = false;
        int64_t prescaleOffset = 0;
        double prescaleBandwidth = 0.0;
    };

    // The record of a client for a setter: enters the id without a record when it is unknown.
    Client* FindOrEnter(unsigned long clientId);

    const bool _multipleClients;
    std::vector<unsigned char> _row;  // single-client row, used by the worker only

    std::mutex _clientMutex;
    std::map<unsigned long, std::unique_ptr<Client>> _clients;
    // The rows of one pass, handed out after the client lock is released (worker only).
    std::vector<std::pair<unsigned long, std::vector<unsigned char>>> _pendingRows;

    // The callbacks are swapped whole under this lock and called outside it, so setting one while
    // rows are made is safe.
    mutable std::mutex _callbackMutex;
    std::shared_ptr<const RowCallback> _callback;
    std::shared_ptr<const ClientRowCallback> _clientCallback;
    std::shared_ptr<const NoiseFloorCallback> _noiseFloorCallback;
    std::shared_ptr<const RateChangedCallback> _rateChangedCallback;
};
