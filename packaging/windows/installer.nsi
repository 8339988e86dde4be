; The Windows installer: a per-user install of the deployed program folder, with a Start menu
; entry, the phone page as an option, an optional start at sign-in and optional firewall rules for
; the command port and the phone page's port.
;
; Built by packaging/windows/make-installer.cmake, which defines
;   VERSION, VERSION_QUAD, PUBLISHER, ICON, OUTFILE, and FILES_NSH and UNINSTALL_FILES_NSH (what
;   to install from the deployed folder, and what to delete again).
;
; Command line (besides NSIS's own /S and /D=):
;   /PHONEPAGE=0|1   start the program with its phone page (--phone-page; default 0)
;   /PHONEPAGEPREVIEW=0|1  and have the page show the PC's screen (--phone-page-preview, which
;                    brings the phone page with it; default 0)
;   /AUTOSTART=0|1   start the program at sign-in (default 1)
;   /FIREWALL=0|1    add the firewall rules (default 1; they need administrator rights, so a
;                    silent install adds them only when already running elevated)
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define PRODUCT "Tamblex Slideshow Controller"
!define EXE "tamblex-slideshow-controller.exe"
!define KEY "TamblexSlideshowController"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define COMMAND_PORT 19617
!define PHONE_PAGE_PORT 19619
!define FIREWALL_RULE "${PRODUCT} (UDP ${COMMAND_PORT})"
!define PHONE_PAGE_FIREWALL_RULE "${PRODUCT} phone page (TCP ${PHONE_PAGE_PORT})"
!define FIREWALL_RULE_ADD "advfirewall firewall add rule dir=in action=allow profile=private"
!define FIREWALL_RULE_DELETE "advfirewall firewall delete rule"

; What the shortcuts and the start at sign-in pass to the program: empty, --phone-page, or
; --phone-page-preview.
Var ProgramArguments

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_PARAMETERS "$ProgramArguments"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Runs two netsh commands with administrator rights: directly when the installer already has
; them, otherwise through one elevation prompt (for a command processor that runs both), which
; only an interactive run may show. $1 says whether they ran.
!macro RunNetshElevated FIRST SECOND
    StrCpy $1 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 == "Admin"
        nsExec::Exec 'netsh ${FIRST}'
        Pop $0
        nsExec::Exec 'netsh ${SECOND}'
        Pop $0
    ${ElseIfNot} ${Silent}
        ExecShellWait "runas" "$SYSDIR\cmd.exe" '/c netsh ${FIRST} & netsh ${SECOND}' SW_HIDE
    ${Else}
        StrCpy $1 0
    ${EndIf}
!macroend

Section "${PRODUCT}" SectionProgram
    SectionIn RO
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    !include "${FILES_NSH}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; Over an earlier install, only the options chosen now may remain.
    DeleteRegValue HKCU "${RUN_KEY}" "${KEY}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Phone page" SectionPhonePage
    StrCpy $ProgramArguments "--phone-page"
SectionEnd

Section /o "Screen on the phone" SectionPhonePagePreview
    StrCpy $ProgramArguments "--phone-page-preview"
SectionEnd

Section "-Start menu entry"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "$ProgramArguments"
SectionEnd

Section "Start at sign-in" SectionAutostart
    ${If} $ProgramArguments == ""
        WriteRegStr HKCU "${RUN_KEY}" "${KEY}" '"$INSTDIR\${EXE}"'
    ${Else}
        WriteRegStr HKCU "${RUN_KEY}" "${KEY}" '"$INSTDIR\${EXE}" $ProgramArguments'
    ${EndIf}
SectionEnd

Section "Allow through Windows Firewall (asks for administrator rights)" SectionFirewall
    !insertmacro RunNetshElevated \
        '${FIREWALL_RULE_ADD} name="${FIREWALL_RULE}" protocol=UDP localport=${COMMAND_PORT} program="$INSTDIR\${EXE}"' \
        '${FIREWALL_RULE_ADD} name="${PHONE_PAGE_FIREWALL_RULE}" protocol=TCP localport=${PHONE_PAGE_PORT} program="$INSTDIR\${EXE}"'
    ; Remembered, so that the uninstaller removes the rules again.
    ${If} $1 == 1
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "FirewallRule" 1
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "The program, Qt and the runtime it needs."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionPhonePage} "Also serve a page that drives the slides from a phone's browser: the window shows a QR code to scan. Only those who can see the code can use it."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionPhonePagePreview} "Also show a small picture of this PC's screen on the phone page (with the phone page). The picture travels over the network unencrypted."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionAutostart} "Start the program in the tray whenever you sign in."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionFirewall} "Let the remote controller in (UDP port ${COMMAND_PORT}) and phones to the phone page (TCP port ${PHONE_PAGE_PORT}): private networks, this program only. Without the rules Windows asks on the first start."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; /PHONEPAGE=1 adds the phone page, /PHONEPAGEPREVIEW=1 its picture of the screen, /AUTOSTART=0 and /FIREWALL=0 leave a section out; a silent
; install adds the firewall rules only when it runs elevated, since it cannot ask.
Function .onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/PHONEPAGE=" $R1
    ${IfNot} ${Errors}
    ${AndIf} $R1 == "1"
        !insertmacro SelectSection ${SectionPhonePage}
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/PHONEPAGEPREVIEW=" $R1
    ${IfNot} ${Errors}
    ${AndIf} $R1 == "1"
        !insertmacro SelectSection ${SectionPhonePagePreview}
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/AUTOSTART=" $R1
    ${IfNot} ${Errors}
    ${AndIf} $R1 == "0"
        !insertmacro UnselectSection ${SectionAutostart}
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/FIREWALL=" $R1
    ${IfNot} ${Errors}
    ${AndIf} $R1 == "0"
        !insertmacro UnselectSection ${SectionFirewall}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetShellVarContext current
    ; A running copy would keep its files.
    nsExec::Exec 'taskkill /F /IM "${EXE}"'
    Pop $0

    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "FirewallRule"
    ${If} $0 == 1
        !insertmacro RunNetshElevated \
            '${FIREWALL_RULE_DELETE} name="${FIREWALL_RULE}" program="$INSTDIR\${EXE}"' \
            '${FIREWALL_RULE_DELETE} name="${PHONE_PAGE_FIREWALL_RULE}" program="$INSTDIR\${EXE}"'
    ${EndIf}

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegValue HKCU "${RUN_KEY}" "${KEY}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"

    !include "${UNINSTALL_FILES_NSH}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
