#pragma once
// A row of a table by its zero-based index, as both tables hand their rows out: outside the
// list an EListError with the list's own message, and a plain Exception for a place in the
// list that holds no row.

#include <cstddef>
#include <memory>
#include <vector>

// "Listenindex überschreitet das Maximum (Index)" as EListError.
[[noreturn]] void ListenIndexFehler(int Index);
// Fehlt with its "%d" replaced by Index, as Exception.
[[noreturn]] void ElementFehltFehler(const char* Fehlt, int Index);

template <class T>
const T& ListenElement(const std::vector<std::unique_ptr<T>>& Elemente, int Index,
                       const char* Fehlt)
{
    if (Index < 0 || std::size_t(Index) >= Elemente.size())
        ListenIndexFehler(Index);
    if (!Elemente[std::size_t(Index)])
        ElementFehltFehler(Fehlt, Index);
    return *Elemente[std::size_t(Index)];
}
