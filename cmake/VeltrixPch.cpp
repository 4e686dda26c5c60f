// The desktop's precompiled header is compiled with this source's options; it holds nothing else.
