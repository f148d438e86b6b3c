#pragma once
// A cursor over one text that hands out the fields between occurrences of a delimiter,
// one per Pop, left to right. Every splitting of text in the system goes through it:
// telegrams, rows of the reference files, town lists, keyword alternatives.

#include <string>

class TDelimitedQueue {
public:
    // 1-based index in Text of the delimiter that ended the last field; 0 before the first.
    int Position = 0;
    std::string Text;
    std::string Delimiter = ";";
    // True once the field after the last delimiter has been handed out.
    bool Eof = false;

    void SetText(std::string NeuerText);
    void Reset();

    // The next field. After the end it hands out the last field again, so a short text
    // fills every missing field with its last one; callers rely on that.
    std::string Pop();
};
