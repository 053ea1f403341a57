// Bytes in, keys out: the decoder never crashes, never holds more than a
// short sequence pending (a string or a long sequence is passed over, not
// kept) and gives only keys the PC has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frontends/shared/keydecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (bool alt : {false, true}) {
        KeyDecoder decoder;
        decoder.escapeMeansAlt = alt;
        std::vector<Key> keys;
        for (std::size_t i = 0; i < size; ++i) {
            decodeByte(decoder, data[i], keys);
            if (decoder.pending.size() > 32) std::abort();
        }
        flushDecoder(decoder, keys);
        if (decoderPending(decoder) || decoder.skipping || decoder.altPrefix) std::abort();
        if (keys.size() > size) std::abort();  // never more keys than bytes
        for (const Key key : keys)
            if (isExtended(key) && key.scanCode == 0) std::abort();  // an extended key without its code
    }
    return 0;
}
