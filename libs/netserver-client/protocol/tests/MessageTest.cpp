/*
 * Encodes message objects, decodes the bytes into new objects and compares the fields; selected
 * rows also check byte positions and payload lengths that must be refused. A message is filled in,
 * make() encodes it, and get() returns the payload, while a received one is built from bytes and
 * needs parse() before its fields or getIsValid() mean anything. The main test is a table of named
 * checks run by one loop, built on small template helpers. Two further tests cover numbers too
 * large for their field and the variants of the RDS update.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "netserver-client/protocol/NetworkServerCommands.h"
#include "netserver-client/protocol/NetworkServerMessages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes a message and decodes the bytes into a fresh object of the same class.
// The original keeps its encoded payload for byte checks.
template <typename M>
M RoundTrip(M& message) {
    // The checks here are EXPECTs because an ASSERT can't be used in a function that returns a
    // value; a failed one is reported and the decoded object is still returned.
    EXPECT_TRUE(message.make());
    const Bytes& bytes = message.get();
    M decoded(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_TRUE(decoded.parse());
    EXPECT_TRUE(decoded.getIsValid());
    return decoded;
}

// Ignores the result of parse() on purpose, so that callers can pass malformed bytes and look at
// getIsValid() themselves.
template <typename M>
M Decode(const Bytes& bytes) {
    M message(bytes.data(), static_cast<uint32_t>(bytes.size()));
    message.parse();
    return message;
}

// Writes each word with its highest byte first, so Words({0x102}) is 00 00 01 02.
Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes bytes;
    for (uint32_t w : words) {
        bytes.insert(bytes.end(), {static_cast<uint8_t>(w >> 24), static_cast<uint8_t>(w >> 16),
                                   static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
    }
    return bytes;
}

// For messages that carry a single value: the value must be the same after encoding and decoding.
// ValueType comes from the message class, so the literal in the call is converted to the type the
// message really stores.
template <typename M>
void ExpectValue(typename M::ValueType value) {
    M message(value);
    EXPECT_EQ(RoundTrip(message).value, value);
}

// Does the same for messages that carry a receiver id before the value, and checks both, so
// swapped fields are noticed when the two differ.
template <typename M>
void ExpectReceiverValue(uint32_t id, typename M::ValueType value) {
    M message(id, value);
    const M decoded = RoundTrip(message);
    EXPECT_EQ(decoded.receiverId, id);
    EXPECT_EQ(decoded.value, value);
}

// One table entry; the name is shown with a failure, and check holds its own expectations.
struct Row {
    const char* name;
    std::function<void()> check;
};

TEST(MessageTest, EveryMessageClassRoundTripsAndKeepsItsWireRules) {
    const Row rows[] = {
        // One-value client commands.
        {"centre frequency, low word first",
         [] {
             // 5,000,000,000 is 0x12A05F200, which doesn't fit one word. The low word 2A05F200
             // goes first and the high word 1 second, each with its highest byte first.
             NetworkServerCenterFrequencyCommand command(5'000'000'000ull);
             command.make();
             EXPECT_EQ(command.get(), (Bytes{0x2A, 0x05, 0xF2, 0x00, 0x00, 0x00, 0x00, 0x01}));
             ExpectValue<NetworkServerCenterFrequencyCommand>(5'000'000'000ull);
             // Four 0xFF bytes are added behind the eight that count. This command accepts the
             // longer payload and ignores the rest, unlike the exact-length commands below.
             Bytes twelve = command.get();
             twelve.resize(12, 0xFF);
             EXPECT_EQ(Decode<NetworkServerCenterFrequencyCommand>(twelve).value, 5'000'000'000ull);
         }},
        {"sample rate exactly 4 bytes",
         [] {
             ExpectValue<NetworkServerSampleRateCommand>(2'048'000.0);
             // One byte more and one byte less are both refused.
             EXPECT_FALSE(Decode<NetworkServerSampleRateCommand>(Bytes(5)).getIsValid());
             EXPECT_FALSE(Decode<NetworkServerSampleRateCommand>(Bytes(3)).getIsValid());
         }},
        {"byte values keep the low byte",
         [] {
             // 0x102 keeps its low byte, 2. In the same way a gain reduction of 300, or 0x12C,
             // comes back as 0x2C, which is 44.
             EXPECT_EQ(Decode<NetworkServerAntennaCommand>(Words({0x102})).value, 2u);
             NetworkServerGainReductionCommand gain(300);
             EXPECT_EQ(RoundTrip(gain).value, 44u);
             ExpectValue<NetworkServerLnaStateCommand>(7);
         }},
        {"bool rules: low bit, any, low byte",
         [] {
             // The word 2 separates two of the rules: its lowest bit is clear, so the notch
             // command reads false, while the stream command takes any non-zero word as true.
             EXPECT_FALSE(Decode<NetworkServerDabNotchCommand>(Words({2})).value);
             EXPECT_TRUE(Decode<NetworkServerStreamEnabledCommand>(Words({2})).value);
             EXPECT_FALSE(Decode<NetworkServerStreamEnabledCommand>(Bytes(8)).getIsValid());
             for (bool v : {false, true}) {
                 ExpectValue<NetworkServerAgcEnableCommand>(v);
                 ExpectValue<NetworkServerRfNotchCommand>(v);
                 ExpectValue<NetworkServerHdrEnableCommand>(v);
                 ExpectValue<NetworkServerBiasTEnableCommand>(v);
                 ExpectValue<NetworkServerSetRefClkCommand>(v);
             }
             // The Update message follows the third rule, by which the low byte of its word
             // decides. Byte 15 is that low byte, so a 1 in byte 14 must not count.
             Bytes bytes(60);
             bytes[15] = 0;
             bytes[14] = 1;  // 0x100: not set under the low-byte rule
             EXPECT_FALSE(Decode<NetworkServerUpdateMessage>(bytes).agcEnabled);
         }},
        {"ping exactly 8 bytes, plain words",
         [] {
             // The value needs more than 32 bits, so both words of the ping must survive the trip.
             ExpectValue<NetworkServerPingCommand>(1'700'000'000'123ull);
             EXPECT_FALSE(Decode<NetworkServerPingCommand>(Bytes(9)).getIsValid());
             ExpectValue<NetworkServerAddReceiverCommand>(3);
             ExpectValue<NetworkServerRemoveReceiverCommand>(3);
             ExpectValue<NetworkServerAddRawReceiverCommand>(4);
             ExpectValue<NetworkServerReceiverResetRdsCommand>(5);
             ExpectValue<NetworkServerRequestUpdatesCommand>(0);
             ExpectValue<NetworkServerSetReceiverFftRateCommand>(25);
             ExpectValue<NetworkServerSetReceiverFftSizeCommand>(4096);
             // A negative value checks that the word is read back as signed.
             ExpectValue<NetworkServerSetPointCommand>(-35);
             ExpectValue<NetworkServerIfAgcAttackCommand>(100);
             ExpectValue<NetworkServerIfAgcDecayCommand>(200);
             ExpectValue<NetworkServerIfAgcDecayDelayCommand>(300);
             ExpectValue<NetworkServerIfAgcDecayThresholdCommand>(5);
         }},
        // Receiver commands.
        {"receiver value commands",
         [] {
             ExpectReceiverValue<NetworkServerSetReceiverStateCommand>(1, true);
             ExpectReceiverValue<NetworkServerSetMainDisplayWidthCommand>(2, 1024);
             ExpectReceiverValue<NetworkServerSetReceiverOffsetCommand>(3, -1);
             NetworkServerSetReceiverOffsetCommand offset(3, -1);
             offset.make();
             // With an offset of -1, each byte after the 4-byte receiver id must be 0xFF. A sign
             // that reached just the low word would leave zeros in the high one.
             EXPECT_TRUE(std::all_of(offset.get().begin() + 4, offset.get().end(),
                                     [](uint8_t b) { return b == 0xFF; }));
             EXPECT_FALSE(Decode<NetworkServerSetReceiverOffsetCommand>(Bytes(11)).getIsValid());
             ExpectReceiverValue<NetworkServerSetReceiverBandwidthCommand>(4, 12'500);
             ExpectReceiverValue<NetworkServerSetReceiverDemodulatorCommand>(5, 4);
             // The offset lies far below -2^31, so it would be damaged if it were cut to 32 bits
             // on the way.
             ExpectReceiverValue<NetworkServerSetReceiverDisplayOffsetCommand>(6, -123'456'789'012);
             ExpectReceiverValue<NetworkServerSetReceiverDisplayTopLevelCommand>(7, -20);
             ExpectReceiverValue<NetworkServerSetReceiverDisplayBottomLevelCommand>(8, -140);
             ExpectReceiverValue<NetworkServerSetReceiverAudioGainCommand>(9, 80);
             ExpectReceiverValue<NetworkServerSetReceiverPowerMeasurementModeCommand>(10, 2);
             ExpectReceiverValue<NetworkServerSetReceiverDecimationCommand>(11, 8);
             ExpectReceiverValue<NetworkServerSetReceiverResamplerRateCommand>(12, 48'000);
         }},
        {"display zoom",
         [] {
             NetworkServerSetReceiverDisplayZoomCommand zoom;
             zoom.receiverId = 2;
             zoom.zoomLevel = 5;
             zoom.offset = -70'000;
             const auto decoded = RoundTrip(zoom);
             EXPECT_EQ(decoded.zoomLevel, 5u);
             EXPECT_EQ(decoded.offset, -70'000);
             // The zoom level directly follows the receiver id, in bytes 4 to 7.
             EXPECT_EQ(Bytes(zoom.get().begin() + 4, zoom.get().begin() + 8), Words({5}));
         }},
        {"display prescale, Q24.8 value",
         [] {
             NetworkServerSetReceiverDisplayPrescaleCommand prescale;
             prescale.receiverId = 1;
             prescale.offset = 25'000;
             // In Q24.8 the number is sent as a count of 1/256: 12.3 times 256 is 3148.8, which
             // rounds to 3149 and comes back as 12.30078125. Cutting off instead of rounding would
             // give 12.296875.
             prescale.value = 12.3;
             prescale.enabled = true;
             const auto decoded = RoundTrip(prescale);
             EXPECT_EQ(decoded.offset, 25'000);
             EXPECT_DOUBLE_EQ(decoded.value, 12.30078125);
             EXPECT_TRUE(decoded.enabled);
             EXPECT_FALSE(Decode<NetworkServerSetReceiverDisplayPrescaleCommand>(Bytes(19)).getIsValid());
         }},
        {"audio property: 52 bytes, NFM low cut at 48",
         [] {
             NetworkServerSetReceiverAudioPropertyCommand property;
             property.receiverId = 3;
             // The selector names one property, but the others travel as well: cwShiftOffset comes
             // back although NfmLowCut, number 11, is selected.
             property.selector = NetworkServerSetReceiverAudioPropertyCommand::NfmLowCut;
             property.nfmLowCut = 300;
             property.cwShiftOffset = -700;
             const auto decoded = RoundTrip(property);
             EXPECT_EQ(property.get().size(), 52u);
             // The low cut is the last word of the payload. A payload of 48 bytes ends just before
             // it and is refused rather than read without it.
             EXPECT_EQ(Bytes(property.get().begin() + 48, property.get().end()), Words({300}));
             EXPECT_EQ(decoded.selector, 11u);
             EXPECT_EQ(decoded.nfmLowCut, 300u);
             EXPECT_EQ(decoded.cwShiftOffset, -700);
             EXPECT_FALSE(Decode<NetworkServerSetReceiverAudioPropertyCommand>(Bytes(48)).getIsValid());
         }},
        {"AGC property: attack in Q24.8, hold and release whole",
         [] {
             NetworkServerSetReceiverAgcPropertyCommand property;
             property.receiverId = 4;
             property.selector = NetworkServerSetReceiverAgcPropertyCommand::AgcAttack;
             // Three times, two rules: the attack time is rounded to the nearest 1/256, so 12.3 is
             // sent as 3149, while hold and release lose their fraction, so 99.9 becomes 99 and
             // 250.7 becomes 250.
             property.attackTime = 12.3;
             property.holdTime = 99.9;
             property.releaseTime = 250.7;
             property.squelchThreshold = -60;
             const auto decoded = RoundTrip(property);
             EXPECT_EQ(Bytes(property.get().begin() + 24, property.get().begin() + 28), Words({3149}));
             EXPECT_DOUBLE_EQ(decoded.attackTime, 12.30078125);
             EXPECT_DOUBLE_EQ(decoded.holdTime, 99.0);
             EXPECT_DOUBLE_EQ(decoded.releaseTime, 250.0);
             EXPECT_EQ(decoded.squelchThreshold, -60);
             EXPECT_FALSE(Decode<NetworkServerSetReceiverAgcPropertyCommand>(Bytes(39)).getIsValid());
         }},
        {"authenticity challenge: exactly 264 bytes",
         [] {
             NetworkServerAuthMessage auth;
             auth.time = 1'700'000'000'000ull;
             // The challenge takes 256 bytes and the time the remaining 8 of the 264.
             auth.challenge.assign(256, 0x5A);
             const auto decoded = RoundTrip(auth);
             EXPECT_EQ(decoded.time, auth.time);
             EXPECT_EQ(decoded.challenge, auth.challenge);
             EXPECT_FALSE(Decode<NetworkServerAuthMessage>(Bytes(265)).getIsValid());
             // The sender is held to the same size: make() returns false for a challenge of 255
             // bytes.
             auth.challenge.resize(255);
             EXPECT_FALSE(auth.make());
         }},
        {"login: 16- and 20-character names",
         [] {
             NetworkServerLoginCommand login;
             // Sixteen characters fill the name field completely. The check of byte 15 shows that
             // no place is kept for a terminating zero, so a reader must stop at the field's end.
             login.userName = "abcdefghijklmnop";
             login.hash = std::string(64, 'f');
             auto decoded = RoundTrip(login);
             EXPECT_EQ(decoded.userName, "abcdefghijklmnop");
             EXPECT_EQ(decoded.hash, login.hash);
             EXPECT_NE(login.get()[15], 0);
             // A longer name is cut to its first 16 characters, and make() still succeeds.
             login.userName = "abcdefghijklmnopqrst";
             EXPECT_EQ(RoundTrip(login).userName, "abcdefghijklmnop");
             // The same object is encoded again after a longer name, so letters left over from
             // that name would appear behind "bob". The unused part of the field must not come
             // back as part of the name.
             login.userName = "bob";
             EXPECT_EQ(RoundTrip(login).userName, "bob");
             // Name and hash together take 16 + 64 = 80 bytes, so 79 is one too few.
             EXPECT_FALSE(Decode<NetworkServerLoginCommand>(Bytes(79)).getIsValid());
         }},
        // Server messages.
        {"Hello: every field, magic checked",
         [] {
             NetworkServerHelloMessage hello;
             hello.centerFrequency = 100'000'000;
             hello.sampleRate = 2'000'000;
             hello.agcEnabled = true;
             hello.gainReduction = 40;
             hello.lnaState = 3;
             hello.antenna = 1;
             hello.stateFlags = 0x41;
             // The extra high bits check that capability bits beyond the low five are passed on
             // unchanged.
             hello.capabilities = 0x1F | 0xAB000000u;
             hello.displayFftRate = 25;
             hello.displayFftSize = 8192;
             hello.setPoint = -30;
             hello.ifAgcAttack = 1;
             hello.ifAgcDecay = 2;
             hello.ifAgcDecayDelay = 3;
             hello.ifAgcDecayThreshold = 4;
             hello.sessionKey = {5, 6, 7, 8};
             hello.sessionMask = 0xCAFEF00D;
             hello.permissions = 0xFF;
             hello.sessionLimitMinutes = 60;
             hello.idleLimitMinutes = 10;
             hello.nonce = std::string(64, 'e');
             const auto d = RoundTrip(hello);
             EXPECT_EQ(hello.get().size(), 172u);
             EXPECT_EQ(d.centerFrequency, hello.centerFrequency);
             EXPECT_EQ(d.sampleRate, hello.sampleRate);
             EXPECT_TRUE(d.agcEnabled);
             EXPECT_EQ(d.gainReduction, 40u);
             EXPECT_EQ(d.lnaState, 3u);
             EXPECT_EQ(d.antenna, 1u);
             EXPECT_EQ(d.stateFlags, 0x41u);
             EXPECT_EQ(d.capabilities, hello.capabilities);
             EXPECT_EQ(d.displayFftRate, 25u);
             EXPECT_EQ(d.displayFftSize, 8192u);
             EXPECT_EQ(d.setPoint, -30);
             EXPECT_EQ(d.ifAgcDecayThreshold, 4u);
             EXPECT_EQ(d.sessionKey, hello.sessionKey);
             EXPECT_EQ(d.sessionMask, hello.sessionMask);
             EXPECT_EQ(d.permissions, 0xFFu);
             EXPECT_EQ(d.sessionLimitMinutes, 60u);
             EXPECT_EQ(d.idleLimitMinutes, 10u);
             EXPECT_EQ(d.nonce, hello.nonce);
             // Changing the first byte breaks the magic, and the payload must be refused although
             // its length is right. The second copy has the magic but lacks its last byte.
             Bytes bad = hello.get();
             bad[0] = 'X';
             EXPECT_FALSE(Decode<NetworkServerHelloMessage>(bad).getIsValid());
             EXPECT_FALSE(Decode<NetworkServerHelloMessage>(Bytes(hello.get().begin(), hello.get().end() - 1))
                              .getIsValid());
         }},
        {"Update: 60 bytes",
         [] {
             NetworkServerUpdateMessage update;
             update.centerFrequency = 7'100'000;
             update.sampleRate = 6'000'000;
             update.stateFlags = 0x41;
             update.setPoint = -25;
             update.ifAgcDecayThreshold = 9;
             const auto d = RoundTrip(update);
             EXPECT_EQ(d.centerFrequency, 7'100'000u);
             EXPECT_EQ(d.sampleRate, 6'000'000.0);
             EXPECT_EQ(d.stateFlags, 0x41u);
             EXPECT_EQ(d.setPoint, -25);
             EXPECT_EQ(d.ifAgcDecayThreshold, 9u);
             // One byte less than the 60 of a full Update is refused.
             EXPECT_FALSE(Decode<NetworkServerUpdateMessage>(Bytes(59)).getIsValid());
         }},
        {"thousandths: gain correction and noise floor",
         [] {
             // The value is sent as two signed words, whole units and thousandths, so 0.5 becomes
             // 0 and 500.
             NetworkServerGainUpdateMessage half(0.5f);
             half.make();
             EXPECT_EQ(half.get(), Words({0, 500}));
             // The whole part of -0.25 is 0 and can't carry a sign, so the minus sits in the
             // thousandths: -250, sent as 0xFFFFFF06. A reader has to treat this word as signed
             // too.
             NetworkServerGainUpdateMessage quarter(-0.25f);
             quarter.make();
             EXPECT_EQ(quarter.get(), Words({0, static_cast<uint32_t>(-250)}));
             EXPECT_EQ(RoundTrip(quarter).value, -0.25f);
             NetworkServerNoiseFloorUpdateMessage floor;
             floor.receiverId = 2;
             floor.companion = 7;
             // Both parts take the sign: -87.25 is sent as -87 and -250, and the reader adds them.
             // The first eight bytes hold the other two fields. A quarter is exact in binary, so
             // the result can be compared with EXPECT_EQ.
             floor.noiseFloor = -87.25f;
             const auto d = RoundTrip(floor);
             EXPECT_EQ(Bytes(floor.get().begin() + 8, floor.get().end()),
                       Words({static_cast<uint32_t>(-87), static_cast<uint32_t>(-250)}));
             EXPECT_EQ(d.noiseFloor, -87.25f);
             EXPECT_EQ(d.companion, 7u);
         }},
        {"power measurement, gain, stereo, information",
         [] {
             NetworkServerPowerMeasurementMessage power;
             power.receiverId = 3;
             // Three different values, one of them positive, show up a mistake in order or sign.
             power.values = {-50.5f, -80.25f, 12.0f};
             EXPECT_EQ(RoundTrip(power).values, power.values);
             NetworkServerGainMessage gain;
             gain.gain = 33.5f;
             gain.companion = 4;
             const auto g = RoundTrip(gain);
             EXPECT_EQ(g.gain, 33.5f);
             EXPECT_EQ(g.companion, 4.0);
             ExpectReceiverValue<NetworkServerWfmStereoStatusMessage>(6, true);
             NetworkServerInformationMessage info;
             info.connectedClients = 3;
             info.queuePosition = 1;
             info.secondField = 8;
             // This field is signed, unlike the queue position, and -1 must not come back as a
             // large positive number.
             info.thirdField = -1;
             const auto i = RoundTrip(info);
             EXPECT_EQ(i.queuePosition, 1u);
             EXPECT_EQ(i.thirdField, -1);
         }},
        {"pong, overload, HDR, login response, good-bye",
         [] {
             ExpectValue<NetworkServerPongMessage>(123'456'789'012ull);
             EXPECT_FALSE(Decode<NetworkServerPongMessage>(Bytes(12)).getIsValid());
             ExpectValue<NetworkServerOverloadStatusMessage>(true);
             ExpectValue<NetworkServerHdrEnableUpdateMessage>(true);
             // The login response counts any non-zero word as true, so 0x100 means success here,
             // although the Update message above would read the same word as false.
             EXPECT_TRUE(Decode<NetworkServerLoginMessage>(Words({0x100})).value);
             ExpectValue<NetworkServerGoodByeMessage>(2);
             EXPECT_FALSE(Decode<NetworkServerGoodByeMessage>(Bytes(8)).getIsValid());
         }},
        {"authenticity response",
         [] {
             NetworkServerAuthResponse response;
             response.time = 42;
             // The signature keeps its final newline; the decoder must not trim it.
             response.signature = "c2lnbmF0dXJl\n";
             const auto d = RoundTrip(response);
             EXPECT_EQ(d.time, 42u);
             EXPECT_EQ(d.signature, response.signature);
             // Eight bytes hold the time and nothing else, which leaves the signature empty. With
             // seven, even the time is incomplete.
             EXPECT_TRUE(Decode<NetworkServerAuthResponse>(Bytes(8)).signature.empty());
             EXPECT_FALSE(Decode<NetworkServerAuthResponse>(Bytes(7)).getIsValid());
         }},
    };
    for (const Row& row : rows) {
        // Adds the row's name to failure messages. The rows use non-fatal checks, so a failing row
        // doesn't keep the later ones from running.
        SCOPED_TRACE(row.name);
        row.check();
    }
}

// A value read from a peer's bytes can lie outside the range of the integer field it is sent in
// again (an integer of -2^31 plus -2^31 thousandths, say); it takes the field's nearest end.
TEST(MessageTest, ValuesOutsideAFieldsRangeAreSentAsItsNearestEnd) {
    // Read as signed parts, these words mean -2147483648 and -2147483.648, together about
    // -2149631132, which is below what a signed 32-bit word can hold.
    const Bytes lowest = Words({0x80000000u, 0x80000000u});
    NetworkServerGainUpdateMessage relayed = Decode<NetworkServerGainUpdateMessage>(lowest);
    ASSERT_TRUE(relayed.getIsValid());
    // Makes sure the decoded value really lies outside the range; otherwise the check on the sent
    // word would prove nothing.
    ASSERT_LT(relayed.value, -2147483648.0f);
    relayed.make();
    EXPECT_EQ(Bytes(relayed.get().begin(), relayed.get().begin() + 4), Words({0x80000000u}));

    // One number is sent in two forms: whole is the expected word for an unsigned field, q24_8 the
    // one for a signed field in 1/256 steps.
    struct Case {
        double value;
        uint32_t whole;
        uint32_t q24_8;
    };
    // Converting a floating-point number that doesn't fit the integer type is undefined in C++, so
    // the limits must apply first. 4294967295 just fits the unsigned word, but times 256 it
    // exceeds the signed one and becomes 0x7FFFFFFF. -2.5 becomes 0 in the unsigned field and -640
    // in the signed one. NaN has no nearest end and is sent as 0.
    const Case cases[] = {
        {1e12, 0xFFFFFFFFu, 0x7FFFFFFFu},
        {-1e12, 0u, 0x80000000u},
        {std::nan(""), 0u, 0u},
        {4294967295.0, 0xFFFFFFFFu, 0x7FFFFFFFu},
        {-2.5, 0u, static_cast<uint32_t>(-640)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        NetworkServerSetReceiverAgcPropertyCommand property;
        property.attackTime = c.value;
        property.holdTime = c.value;
        property.make();
        // The hold time lies at bytes 20 to 23, directly before the attack time.
        EXPECT_EQ(Bytes(property.get().begin() + 20, property.get().begin() + 24), Words({c.whole}));
        EXPECT_EQ(Bytes(property.get().begin() + 24, property.get().begin() + 28), Words({c.q24_8}));
        // No result is compared here; the call puts the same extreme numbers through the
        // conversion to whole units and thousandths.
        NetworkServerGainUpdateMessage gain(static_cast<float>(c.value));
        gain.make();
    }
}

TEST(MessageTest, RdsUpdatesOfEveryTypeAndTheirLengthRules) {
    using Rds = NetworkServerRdsUpdateMessage;
    // updateType is left at its default, and the round trip shows that this default is 0.
    Rds reset;
    reset.receiverId = 9;
    EXPECT_EQ(RoundTrip(reset).updateType, 0u);

    Rds pi;
    pi.updateType = Rds::PiCode;
    pi.piCode = 0xD3C2;
    EXPECT_EQ(RoundTrip(pi).piCode, 0xD3C2u);

    Rds ps;
    ps.updateType = Rds::ProgramService;
    // The name is eight characters long, and the space at its end belongs to it, so the decoder
    // must not trim it.
    ps.programService = "VELTRIX ";
    EXPECT_EQ(RoundTrip(ps).programService, "VELTRIX ");
    EXPECT_EQ(ps.get().size(), 17u);
    EXPECT_FALSE(Decode<Rds>(Bytes(ps.get().begin(), ps.get().end() - 1)).getIsValid());
    // Other lengths are not padded: make() refuses a name of five characters.
    ps.programService = "SHORT";
    EXPECT_FALSE(ps.make());

    Rds rt;
    rt.updateType = Rds::RadioText;
    // The text is 60 + 4 = 64 characters long. Its different ending would reveal a text cut short
    // or shifted.
    rt.radioText = std::string(60, 'r') + "TEXT";
    rt.isAText = true;
    const auto decodedText = RoundTrip(rt);
    EXPECT_EQ(decodedText.radioText, rt.radioText);
    EXPECT_TRUE(decodedText.isAText);
    EXPECT_EQ(rt.get().size(), 77u);
    // As with the station name, a text of the wrong length makes make() fail.
    rt.radioText = "short";
    EXPECT_FALSE(rt.make());

    Rds pty;
    pty.updateType = Rds::ProgramType;
    pty.programType = "Pop Music";
    EXPECT_EQ(RoundTrip(pty).programType, "Pop Music");
    // A length word above 65 is invalid; a length word that runs past the payload reads no further.
    EXPECT_FALSE(Decode<Rds>(Words({1, 4, 66})).getIsValid());
    // 65 is the largest length allowed, but just four characters follow. The message stays valid,
    // and the text ends where the payload ends.
    Bytes shortText = Words({1, 4, 65});
    shortText.insert(shortText.end(), {'J', 'a', 'z', 'z'});
    const Rds truncated = Decode<Rds>(shortText);
    EXPECT_TRUE(truncated.getIsValid());
    EXPECT_EQ(truncated.programType, "Jazz");

    // Type 5 is unknown, and type 1 comes without the data it needs; both are refused.
    EXPECT_FALSE(Decode<Rds>(Words({1, 5})).getIsValid());
    EXPECT_FALSE(Decode<Rds>(Words({1, 1})).getIsValid());
    Rds unknown;
    // The sender refuses an unknown type as well, so make() must return false instead of encoding
    // it.
    unknown.updateType = 7;
    EXPECT_FALSE(unknown.make());
}

}  // namespace
