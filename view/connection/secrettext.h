#pragma once
// Passwords typed into the connection dialogs are overwritten before their memory is let go.

#include <QString>

#include <string>

void WipeSecret(std::string& text);
void WipeSecret(QString& text);
