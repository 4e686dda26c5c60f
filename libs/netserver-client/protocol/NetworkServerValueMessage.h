/*
 * Builds complete message classes out of a command code, a field kind and a minimum length. The
 * field kind selects a codec, which fixes the C++ type, the width on the wire and the functions
 * that read and write it. The message templates add the length check and the placement: parse
 * checks the size before it hands the codec a pointer, and make asks Grow for exactly the bytes
 * that will be written. A new field kind needs an enumerator and a codec specialisation, with no
 * change to the templates.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"
#include "NetworkServerPayload.h"

// Most messages carry one value, or a receiver id and one value. These two templates are those
// messages; the named classes of the protocol are aliases of them (NetworkServerCommands.h,
// NetworkServerMessages.h).

// How one value travels.
enum class NetworkServerField {
    UInt32,
    Int32,
    UInt64,
    Int64,
    // A double in code, an unsigned word on the wire: 48000.7 is sent as 48000, and a negative
    // value or NaN as 0.
    Whole,
    ByteValue,
    // The three boolean kinds differ just in reading: a word of 2 is false by its low bit but true
    // by its low byte, and 0x100 is true only under BoolAny.
    BoolLowBit,
    BoolLowByte,
    BoolAny,
    Thousandths
};

// Left undefined, so a kind without a specialisation fails to compile when a message uses it.
template <NetworkServerField F>
struct NetworkServerFieldCodec;

template <>
struct NetworkServerFieldCodec<NetworkServerField::UInt32> {
    using Type = uint32_t;
    static constexpr size_t kWidth = 4;
    static Type Get(const uint8_t* p) { return NetworkServerPayload::GetU32(p); }
    static void Put(uint8_t* p, Type v) { NetworkServerPayload::PutU32(p, v); }
};

template <>
struct NetworkServerFieldCodec<NetworkServerField::Int32> {
    using Type = int32_t;
    static constexpr size_t kWidth = 4;
    static Type Get(const uint8_t* p) { return NetworkServerPayload::GetI32(p); }
    static void Put(uint8_t* p, Type v) { NetworkServerPayload::PutI32(p, v); }
};

template <>
struct NetworkServerFieldCodec<NetworkServerField::UInt64> {
    using Type = uint64_t;
    // Two words, the low one first: 0x0000000100000002 goes out as 00000002 00000001.
    static constexpr size_t kWidth = 8;
    static Type Get(const uint8_t* p) { return NetworkServerPayload::GetU64(p); }
    static void Put(uint8_t* p, Type v) { NetworkServerPayload::PutU64(p, v); }
};

template <>
struct NetworkServerFieldCodec<NetworkServerField::Int64> {
    using Type = int64_t;
    static constexpr size_t kWidth = 8;
    static Type Get(const uint8_t* p) { return NetworkServerPayload::GetI64(p); }
    static void Put(uint8_t* p, Type v) { NetworkServerPayload::PutI64(p, v); }
};

template <>
struct NetworkServerFieldCodec<NetworkServerField::Whole> {
    using Type = double;
    static constexpr size_t kWidth = 4;
    static Type Get(const uint8_t* p) { return NetworkServerPayload::GetWhole(p); }
    static void Put(uint8_t* p, Type v) { NetworkServerPayload::PutWhole(p, v); }
};

template <>
struct NetworkServerFieldCodec<NetworkServerField::ByteValue> {
    using Type = uint32_t;
    // A full word although 8 bits count; Put masks too, so 0x1FF is sent as 0xFF.
    static constexpr size_t kWidth = 4;
    static Type Get(const uint8_t* p) { return NetworkServerPayload::GetByteValue(p); }
    static void Put(uint8_t* p, Type v) { NetworkServerPayload::PutByteValue(p, v); }
};

// The rule affects Get alone, because Put writes 1 or 0, which reads back the same under each
// rule.
template <NetworkServerPayload::BoolRule R>
struct NetworkServerBoolCodec {
    using Type = bool;
    static constexpr size_t kWidth = 4;
    static Type Get(const uint8_t* p) { return NetworkServerPayload::GetBool(p, R); }
    static void Put(uint8_t* p, Type v) { NetworkServerPayload::PutBool(p, v); }
};

template <>
struct NetworkServerFieldCodec<NetworkServerField::BoolLowBit>
    : NetworkServerBoolCodec<NetworkServerPayload::BoolRule::LowBit> {};
template <>
struct NetworkServerFieldCodec<NetworkServerField::BoolLowByte>
    : NetworkServerBoolCodec<NetworkServerPayload::BoolRule::LowByte> {};
template <>
struct NetworkServerFieldCodec<NetworkServerField::BoolAny>
    : NetworkServerBoolCodec<NetworkServerPayload::BoolRule::Any> {};

template <>
struct NetworkServerFieldCodec<NetworkServerField::Thousandths> {
    using Type = float;
    // Integer part and thousandths take a signed word each, so -0.5 goes as 0 and -500.
    static constexpr size_t kWidth = 8;
    static Type Get(const uint8_t* p) { return NetworkServerPayload::GetThousandths(p); }
    static void Put(uint8_t* p, Type v) { NetworkServerPayload::PutThousandths(p, v); }
};

// One value at offset 0. `Min` is the shortest payload parse accepts (with `Exact`, the only one).
template <NetworkServerCommand Code, NetworkServerField F, size_t Min, bool Exact = false>
class NetworkServerValueMessage : public INetworkServerCommand {
public:
    using Codec = NetworkServerFieldCodec<F>;
    using ValueType = typename Codec::Type;
    static constexpr NetworkServerCommand kType = Code;

    NetworkServerValueMessage() = default;
    explicit NetworkServerValueMessage(ValueType v) : value(v) {}
    // For received bytes: value stays at its default until parse succeeds.
    NetworkServerValueMessage(const uint8_t* data, uint32_t length) : INetworkServerCommand(data, length) {}

    bool parse() override {
        // Min must be at least Codec::kWidth, because Get reads that many bytes without a check of
        // its own.
        if (!HasLength(Min, Exact)) {
            return Accept(false);
        }
        value = Codec::Get(payload_.data());
        return Accept(true);
    }

    bool make() override {
        Codec::Put(Grow(Codec::kWidth), value);
        return true;
    }

    ValueType value{};
};

// A receiver id at offset 0, then one value.
template <NetworkServerCommand Code, NetworkServerField F, size_t Min>
class NetworkServerReceiverValueMessage : public INetworkServerCommand {
public:
    using Codec = NetworkServerFieldCodec<F>;
    using ValueType = typename Codec::Type;
    static constexpr NetworkServerCommand kType = Code;

    NetworkServerReceiverValueMessage() = default;
    NetworkServerReceiverValueMessage(uint32_t id, ValueType v) : receiverId(id), value(v) {}
    NetworkServerReceiverValueMessage(const uint8_t* data, uint32_t length)
        : INetworkServerCommand(data, length) {}

    bool parse() override {
        // Min counts the id as well, so it must be at least 4 + Codec::kWidth: 8 for a one-word
        // value, 12 for a 64-bit one.
        if (!HasLength(Min)) {
            return Accept(false);
        }
        receiverId = NetworkServerPayload::GetU32(payload_.data());
        value = Codec::Get(payload_.data() + 4);
        return Accept(true);
    }

    bool make() override {
        uint8_t* p = Grow(4 + Codec::kWidth);
        NetworkServerPayload::PutU32(p, receiverId);
        Codec::Put(p + 4, value);
        return true;
    }

    uint32_t receiverId = 0;
    ValueType value{};
};
