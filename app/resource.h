#pragma once
// Command identifiers of the main window's declared menu items: fixed, so that a program that
// drives Pelmora from outside (the end-to-end tests) can send WM_COMMAND with them. Items
// created at run time (company buttons) get identifiers from 1000 on.
#define IDM_CONNECT 101
#define IDM_DISCONNECT 102
#define IDM_CLOSE 103
#define IDM_LAST_COMPANY 104
#define IDM_RECEIVABLES 105
