#!/usr/bin/env python3
"""Reads a profiles.json as any other program would and checks its shape: one object with
"Version" and "StoredProfiles", each profile with the 42 keys in their order, ASCII only."""
import json
import sys

KEYS = [
    "Name", "DisplayName", "Id", "Type", "Source", "LOFrequency", "VFOFrequency", "SampleRate",
    "SupportsZeroIFMode", "MultipleAntennaSupport", "Antenna", "AntennaName", "IFAGC",
    "IfAgcSetPoint", "IfAgcAttack", "IfAgcDecay", "IfAgcDecayDelay", "IfAgcDecayThreshold", "IfGr",
    "LnaState", "BiasT", "DabNotch", "RfNotch", "RefClkOut", "Diversity", "Band", "BandLabel",
    "Demodulator", "FilterBandwidth", "AgcEnabled", "AgcRefLevel", "SquelchEnabled",
    "SquelchThreshold", "AmLowCutFrequency", "SsbLowCutFrequency", "WfmStereoEnable",
    "WfmDeemphasisMode", "WfmLowCutFrequency", "WfmHighCutFrequency", "TuningStep",
    "TuningStepEnabled", "TuningStepSnapEnabled",
]


def main(path, expected_name=None):
    raw = open(path, "rb").read()
    raw.decode("ascii")
    document = json.loads(raw, object_pairs_hook=lambda pairs: pairs)
    top = [key for key, _ in document]
    assert top == ["Version", "StoredProfiles"], top
    profiles = dict(document)["StoredProfiles"]
    assert profiles, "no profiles"
    for profile in profiles:
        keys = [key for key, _ in profile]
        assert keys == KEYS, keys
    if expected_name is not None:
        first = dict(profiles[0])
        assert first["Name"] == expected_name, first["Name"]
    print(len(profiles), "profile(s),", len(KEYS), "keys each")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
