#pragma once
// Command identifiers of the main window's menu items: fixed, so that a program that drives
// Pelmora from outside (the end-to-end tests) can send WM_COMMAND with them.
#define IDM_CONNECT 101
#define IDM_DISCONNECT 102
#define IDM_CLOSE 103
#define IDM_LAST_COMPANY 104
#define IDM_RECEIVABLES 105
// "Zavřít firmu", while a company is open.
#define IDM_CLOSE_COMPANY 106
// "Odeslané soubory", the register of the open company's export files.
#define IDM_SENT_FILES 107
// The company buttons created at login: IDM_COMPANY_FIRST + the company's position in the host's
// list (0 for the first pair, 1 for the second, ...), up to IDM_COMPANY_LAST. Companies beyond
// that (more than 800) get free identifiers from 1000 on.
#define IDM_COMPANY_FIRST 200
#define IDM_COMPANY_LAST 999

// Controls of the login dialog "Připojení" (child window identifiers). "&Ok" is IDOK and
// "&Storno" IDCANCEL, so that Enter and Esc press them.
#define IDC_ED_SERVER 1001
#define IDC_ED_LOGIN 1002
#define IDC_ED_PASSWORD 1003
#define IDC_CB_REMEMBER_LAST_LOGIN 1004
#define IDC_LB_SERVER 1011
#define IDC_LB_NAME 1012
#define IDC_LB_PASSWORD 1013

// Controls of the main window that a program driving Pelmora from outside reads (its menus can't
// be read from another process): the event log (a list box), the status bar (one part per
// visible panel, their texts through SB_GETTEXTW) and the tab control of the tool pages.
#define IDC_LB_LOG 1101
#define IDC_SB_OIA 1102
#define IDC_PG_FORMTOP 1103
