/*
 * Splits a text with one cursor that SetText and Reset put back to the start.
 */
#include "tdelimitedqueue.h"

void TDelimitedQueue::SetText(std::string NeuerText)
{
    Text = std::move(NeuerText);
    Reset();
}

void TDelimitedQueue::Reset()
{
    Position = 0;
    Eof = false;
}

std::string TDelimitedQueue::Pop()
{
    std::size_t p = std::string::npos;
    if (!Delimiter.empty())
        p = Text.find(Delimiter, std::size_t(Position)); // 0-based start = 1-based Position + 1
    Eof = p == std::string::npos;
    const std::size_t ende = Eof ? Text.size() : p;
    std::string feld = Text.substr(std::size_t(Position), ende - std::size_t(Position));
    // With "a;b" Position goes from 0 to 2 and stays there, so later calls find "b" again.
    if (!Eof)
        Position = int(p) + 1;
    return feld;
}
