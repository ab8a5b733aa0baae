#pragma once
// Tells why an Ogg image the decoder refused to open is unusable: cut short
// before its three Vorbis header packets are complete, or no Ogg Vorbis
// stream at all. Only looked at after a failed open, so it may read the
// whole image.
#include <cstddef>

enum class KCOggHeaders {
    Complete,   // identification, comment and set-up packets are all there
    Cut,        // an Ogg Vorbis stream that ends inside its headers
    NotVorbis,  // not Ogg, or Ogg carrying something else
};

KCOggHeaders ProbeOggHeaders(const unsigned char* data, std::size_t length);
