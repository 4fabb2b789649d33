#ifndef INSTRUMENT_WORDS_H
#define INSTRUMENT_WORDS_H

// The 16-bit words a simulated instrument answers with, built from times,
// counts and floats, low word first.
#include "general_instrument.h"

#include <QtGlobal>

#include <cstring>

namespace instrument_words {

using Words = hidsim::Words;

inline Words time_words(quint32 t) { return {quint16(t & 0xFFFF), quint16(t >> 16)}; }
inline Words long_words(qint64 v) { return {quint16(quint32(v) & 0xFFFF), quint16(quint32(v) >> 16)}; }
inline Words joined(Words a, const Words &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Words float_words(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return {quint16(bits & 0xFFFF), quint16(bits >> 16)};
}

}

#endif
