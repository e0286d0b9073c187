#pragma once
// Installs the i1Pro back-end over ArgyllCMS's spotread (QUILVANE_SPOTREAD, else /usr/bin/spotread)
// when that program exists; without it the i1Pro stays "no device". False when nothing was installed.

bool InstallArgyllI1ProLibrary();
