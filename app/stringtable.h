#pragma once
// The language string table: every text a user sees is looked up by a key such as "Word.OK".
// LoadStringTable reads "Strings.xml" of a folder, picks one language file by its rules and
// loads it; from then on any thread may look keys up.
//
// Code that names a key outside a ...ByKey("Key") call (a table of keys, say) wraps the literal
// in StringKey("Key"), so that the test that checks every used key has a text finds it.

#include "app/xmldocument.h"
#include "platform/hresult.h"

#include <string>
#include <string_view>

// The folder of the language files beside the program: "<program folder>Resource/String/".
std::string GetStringTableFolder();

// Loads the table from folder (ending in '/'). S_OK also when no language entry matched (then
// every lookup misses); E_FAIL or the load's error when "Strings.xml" is missing, malformed or
// lacks a required attribute. Call once at start-up, before other threads use the table.
HRESULT LoadStringTable(const std::string& folder);

// Looks the key up: letters A-Z and a-z taken as equal, first entry in file order, entries after
// one without "id" never found. On a hit text receives the value with "\n", "\r" and "\\"
// unescaped and the result refers to text; on a miss text is untouched and the result is an
// empty string.
const std::string& LoadStringByKey(std::string_view key, std::string& text);
const std::string& GetStringByKey(std::string_view key, std::string& text);

// The text of a key, empty when the key has none.
std::string TextByKey(std::string_view key);

// Marks a key literal for the key check; returns it unchanged.
consteval const char* StringKey(const char* key)
{
    return key;
}

// The loaded language document (empty until LoadStringTable found a language).
const CXMLDocument& GetStringDocument();
