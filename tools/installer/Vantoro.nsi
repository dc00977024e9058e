; The per-user installer of Vantoro: the plug-in and the settings library
; into the user's own programs folder, with no administrator rights.
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.3.0.5 -DSTAGE=DIR -DOUTFILE=SETUP.EXE
;            -DICON=FILE.ICO -DMSIX=Vantoro-Identity.msix -DPACKAGE_NAME=NAME
;            [-DSIGN=COMMAND] Vantoro.nsi
;
; STAGE is the Windows tree installed by CMake (bin/, include/, lib/,
; lang/). The installer copies the DLLs, Vantoro.exe, the sparse package,
; the language files and the licence notices into
; $LOCALAPPDATA\Programs\Vantoro, the SDK into its sdk folder, registers the
; context-menu handler for the current user (regsvr32 /n /i:user, which
; calls DllInstall), on Windows 11 registers the package with the install
; folder as its external location (the modern menu), sets the language in
; the plug-in's settings file and adds an entry to the user's list of
; installed programs. An existing settings file is kept: only its
; LanguageFile line is set. What became of the package is written to
; install.log in the install folder. SIGN, when given, is a command that
; signs the file named after it: the uninstaller goes through it.
;
; Command line (besides NSIS's own /S and /D=FOLDER):
;   setup.exe /LANG=en|fr     the language of the menus and dialogs; without
;                             it a silent install leaves the language as it
;                             is (French on a first install)
;   uninstall.exe /PURGE      also removes the settings file and the log
;                             (asked for when not silent)

Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include StrFunc.nsh
${StrStr}
${UnStrStr}
${StrRep}

!define PRODUCT "Vantoro"
!define MAKER "Vantoro"
!define HOME_PAGE "https://www.vantoro.fr/"
!define CLSID "{8353D879-8E6D-4ED3-BAC7-9B010BC39DD7}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantoro"
; The plug-in's settings file and its default log, beside its module.
!define SETTINGS "Lumivo.INI"
!define LOG "Lumivo.log"
!define ENGLISH_FILE "lang\english.lng"
; The sparse package that gives the plug-in its identity on Windows 11
; (PACKAGE_NAME is its name there), the first build of Windows 11, and the
; installer's log.
!define PACKAGE_FILE "Vantoro-Identity.msix"
!define FIRST_MODERN_BUILD 22000
!define INSTALL_LOG "install.log"
!define POWERSHELL "$SYSDIR\WindowsPowerShell\v1.0\powershell.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An upgrade goes where the first install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
!ifdef SIGN
  !uninstfinalize '${SIGN} "%1"'
!endif

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${MAKER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "English"
!define MUI_LANGDLL_WINDOWTITLE "${PRODUCT}"
!define MUI_LANGDLL_INFO "Langue des menus et des dialogues / Language of the menus and dialogs:"

LangString SecMain ${LANG_FRENCH} "Vantoro (menu contextuel)"
LangString SecMain ${LANG_ENGLISH} "Vantoro (context menu)"
LangString SecSdk ${LANG_FRENCH} "SDK de TavexDll (pour les programmeurs)"
LangString SecSdk ${LANG_ENGLISH} "TavexDll SDK (for programmers)"
LangString RegisterFailed ${LANG_FRENCH} "Le menu contextuel n'a pas pu être enregistré (regsvr32 a répondu $0). Vantoro n'est pas installé."
LangString RegisterFailed ${LANG_ENGLISH} "The context menu could not be registered (regsvr32 answered $0). Vantoro is not installed."
LangString FileBusy ${LANG_FRENCH} "$0 est utilisé par un programme (l'explorateur ?). Fermez ses fenêtres puis réessayez."
LangString FileBusy ${LANG_ENGLISH} "$0 is in use by a program (the file manager?). Close its windows, then try again."
LangString StillInUse ${LANG_FRENCH} "Vantoro est retiré du menu, mais un programme (l'explorateur ?) utilise encore ses modules : ils restent dans $INSTDIR. Fermez ses fenêtres puis relancez la désinstallation."
LangString StillInUse ${LANG_ENGLISH} "Vantoro is removed from the menu, but a program (the file manager?) still uses its modules: they stay in $INSTDIR. Close its windows, then run the uninstaller again."
LangString AskPurge ${LANG_FRENCH} "Supprimer aussi vos réglages (${SETTINGS}) et le fichier de log ?"
LangString AskPurge ${LANG_ENGLISH} "Also remove your settings (${SETTINGS}) and the log file?"
LangString PackageAdded ${LANG_FRENCH} "Paquet ${PACKAGE_FILE} enregistré : Vantoro est dans le premier menu de Windows 11."
LangString PackageAdded ${LANG_ENGLISH} "Package ${PACKAGE_FILE} registered: Vantoro is in the first-level menu of Windows 11."
LangString PackageOldWindows ${LANG_FRENCH} "Paquet ${PACKAGE_FILE} ignoré : Windows build $0 est antérieur à Windows 11 (${FIRST_MODERN_BUILD}) ; Vantoro est dans le menu contextuel classique."
LangString PackageOldWindows ${LANG_ENGLISH} "Package ${PACKAGE_FILE} skipped: Windows build $0 is older than Windows 11 (${FIRST_MODERN_BUILD}); Vantoro is in the classic context menu."
LangString PackageNoPowerShell ${LANG_FRENCH} "Paquet ${PACKAGE_FILE} ignoré : PowerShell est absent ; Vantoro est dans le menu contextuel classique (Afficher plus d'options)."
LangString PackageNoPowerShell ${LANG_ENGLISH} "Package ${PACKAGE_FILE} skipped: PowerShell is missing; Vantoro is in the classic context menu (Show more options)."
LangString PackageFailed ${LANG_FRENCH} "Paquet ${PACKAGE_FILE} non enregistré (PowerShell a répondu $0 : $1) ; Vantoro est dans le menu contextuel classique (Afficher plus d'options)."
LangString PackageFailed ${LANG_ENGLISH} "Package ${PACKAGE_FILE} not registered (PowerShell answered $0: $1); Vantoro is in the classic context menu (Show more options)."

Var LanguageChosen  ; 1 when the language was asked for or given
Var PackageLine     ; what became of the package, for the log
Var Purge           ; 1 when the uninstaller removes the settings and log

; The language the plug-in shows now, from its settings file: English when
; LanguageFile names our English file.
!macro CurrentLanguage UN
  ReadINIStr $0 "$INSTDIR\${SETTINGS}" "@Root" "LanguageFile"
  ${${UN}StrStr} $1 $0 "english.lng"
  ${If} $1 != ""
    StrCpy $LANGUAGE ${LANG_ENGLISH}
  ${Else}
    StrCpy $LANGUAGE ${LANG_FRENCH}
  ${EndIf}
!macroend

; $0: the Windows build number; $1: 1 when the system is Windows 11 or
; later and has PowerShell to (un)register packages with.
!macro ModernWindows
  ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "CurrentBuildNumber"
  StrCpy $1 0
  ${If} $0 != ""
  ${AndIf} $0 >= ${FIRST_MODERN_BUILD}
  ${AndIf} ${FileExists} "${POWERSHELL}"
    StrCpy $1 1
  ${EndIf}
!macroend

; A PowerShell script (its strings in single quotes), stopped by its first
; error; its exit code in $0 and what it wrote in $1 (the error's message
; when it failed).
!macro PowerShell SCRIPT
  nsExec::ExecToStack `"${POWERSHELL}" -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "& { $$ErrorActionPreference = 'Stop'; try { ${SCRIPT}; exit 0 } catch { Write-Output $$_.Exception.Message; exit 1 } }"`
  Pop $0
  Pop $1
!macroend

; The package registered for the current user, its files in the install
; folder; without it the classic menu serves alone. The outcome goes to
; the details and the log.
Function RegisterPackage
  !insertmacro ModernWindows
  ${If} $0 == ""
  ${OrIf} $0 < ${FIRST_MODERN_BUILD}
    StrCpy $PackageLine "$(PackageOldWindows)"
  ${ElseIfNot} ${FileExists} "${POWERSHELL}"
    StrCpy $PackageLine "$(PackageNoPowerShell)"
  ${Else}
    ; Quoted for PowerShell: a quote in a path is doubled.
    ${StrRep} $R0 "$INSTDIR" "'" "''"
    ; Registered when the system then lists it: a PowerShell that ends
    ; without doing anything (a stand-in) has not registered it.
    !insertmacro PowerShell "Add-AppxPackage -Path '$R0\${PACKAGE_FILE}' -ExternalLocation '$R0'; (Get-AppxPackage -Name '${PACKAGE_NAME}').PackageFullName"
    ${StrStr} $R2 $1 "${PACKAGE_NAME}_"
    ; The message on the log's one line.
    ${StrRep} $1 $1 "$\r$\n" " "
    ${StrRep} $1 $1 "$\n" " "
    ${If} $0 == 0
    ${AndIf} $R2 != ""
      StrCpy $PackageLine "$(PackageAdded)"
    ${Else}
      StrCpy $PackageLine "$(PackageFailed)"
    ${EndIf}
  ${EndIf}
  DetailPrint "$PackageLine"
  ClearErrors
  FileOpen $R1 "$INSTDIR\${INSTALL_LOG}" w
  ${IfNot} ${Errors}
    FileWrite $R1 "${PRODUCT} ${VERSION}$\r$\n$PackageLine$\r$\n"
    FileClose $R1
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $LanguageChosen 0
  !insertmacro CurrentLanguage ""
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/LANG=" $R1
  ${IfNot} ${Errors}
    ${If} $R1 == "en"
    ${OrIf} $R1 == "english"
      StrCpy $LANGUAGE ${LANG_ENGLISH}
    ${ElseIf} $R1 == "fr"
    ${OrIf} $R1 == "french"
      StrCpy $LANGUAGE ${LANG_FRENCH}
    ${Else}
      MessageBox MB_ICONSTOP "/LANG=$R1: en | fr" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $LanguageChosen 1
  ${ElseIfNot} ${Silent}
    !insertmacro MUI_LANGDLL_DISPLAY
    StrCpy $LanguageChosen 1
  ${EndIf}
FunctionEnd

; A module the file manager still holds cannot be replaced, but it can be
; renamed: the old copy is set aside and removed by the next install or
; the uninstaller.
!macro PutModule NAME
  Delete "$INSTDIR\${NAME}.old"
  ClearErrors
  Delete "$INSTDIR\${NAME}"
  ${If} ${Errors}
    Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}.old"
  ${EndIf}
  ClearErrors
  File "${STAGE}/bin/${NAME}"
  ${If} ${Errors}
    StrCpy $0 "$INSTDIR\${NAME}"
    MessageBox MB_ICONSTOP "$(FileBusy)" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
!macroend

Section "$(SecMain)" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro PutModule "TavexDll.dll"
  !insertmacro PutModule "Lumivo.dll"
  !insertmacro PutModule "Vantoro.exe"
  File "${MSIX}"
  File "${STAGE}/bin/libjpeg-turbo-LICENSE.md"
  File "${STAGE}/bin/libjpeg-turbo-README.ijg"
  File "${STAGE}/bin/libwebp-COPYING.txt"
  File "${STAGE}/bin/libwebp-PATENTS.txt"
  File "${STAGE}/bin/openjpeg-LICENSE.txt"
  File "${STAGE}/bin/mingw-w64-runtime-copyright.txt"
  !insertmacro PutModule "libde265.dll"
  !insertmacro PutModule "libheif.dll"
  File "${STAGE}/bin/libde265-COPYING.txt"
  File "${STAGE}/bin/libheif-COPYING.txt"
  File "${STAGE}/bin/dav1d-COPYING.txt"
  File "${STAGE}/bin/libavif-LICENSE.txt"
  SetOutPath "$INSTDIR\lang"
  File "${STAGE}/lang/*.lng"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The settings file keeps everything but the language just chosen. French
  ; is the plug-in's own: no language file.
  ${If} $LanguageChosen == 1
    ${If} $LANGUAGE == ${LANG_ENGLISH}
      WriteINIStr "$INSTDIR\${SETTINGS}" "@Root" "LanguageFile" "$INSTDIR\${ENGLISH_FILE}"
    ${ElseIf} ${FileExists} "$INSTDIR\${SETTINGS}"
      WriteINIStr "$INSTDIR\${SETTINGS}" "@Root" "LanguageFile" ""
    ${EndIf}
    FlushINI "$INSTDIR\${SETTINGS}"
  ${EndIf}

  ExecWait '"$SYSDIR\regsvr32.exe" /s /n /i:user "$INSTDIR\Lumivo.dll"' $0
  ${If} $0 != 0
    MessageBox MB_ICONSTOP "$(RegisterFailed)" /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Call RegisterPackage

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOME_PAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Lumivo.dll,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "$(SecSdk)" SecSdk
  SetOutPath "$INSTDIR\sdk\include"
  File "${STAGE}/include/*.h"
  SetOutPath "$INSTDIR\sdk\lib"
  File "${STAGE}/lib/libTavexDll.dll.a"
  SetOutPath "$INSTDIR\sdk\lib\cmake\TavexDll"
  File "${STAGE}/lib/cmake/TavexDll/*.cmake"
  SetOutPath "$INSTDIR\sdk\lib\pkgconfig"
  File "${STAGE}/lib/pkgconfig/*.pc"
  SetOutPath "$INSTDIR\sdk\bin"
  File "${STAGE}/bin/TavexDll.dll"
  File "${STAGE}/bin/libjpeg-turbo-LICENSE.md"
  File "${STAGE}/bin/libjpeg-turbo-README.ijg"
  File "${STAGE}/bin/mingw-w64-runtime-copyright.txt"
  SetOutPath "$INSTDIR"
SectionEnd

Section "-size"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
  !insertmacro CurrentLanguage "Un"
  StrCpy $Purge 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PURGE" $R1
  ${IfNot} ${Errors}
    StrCpy $Purge 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ${If} $Purge == 0
  ${AndIfNot} ${Silent}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(AskPurge)" /SD IDNO IDNO +2
    StrCpy $Purge 1
  ${EndIf}
  ; The log the settings name, read before the settings may go.
  ReadINIStr $R2 "$INSTDIR\${SETTINGS}" "@Root.Advanced" "OptionLogFileName"

  ExecWait '"$SYSDIR\regsvr32.exe" /s /u /n /i:user "$INSTDIR\Lumivo.dll"'
  ; The package goes first: it names files of this folder.
  !insertmacro ModernWindows
  ${If} $1 == 1
    !insertmacro PowerShell "Get-AppxPackage -Name '${PACKAGE_NAME}' | Remove-AppxPackage"
    DetailPrint "Remove-AppxPackage ${PACKAGE_NAME}: $0 $1"
  ${EndIf}

  Delete "$INSTDIR\Lumivo.dll"
  Delete "$INSTDIR\Lumivo.dll.old"
  Delete "$INSTDIR\TavexDll.dll"
  Delete "$INSTDIR\TavexDll.dll.old"
  Delete "$INSTDIR\Vantoro.exe"
  Delete "$INSTDIR\Vantoro.exe.old"
  Delete "$INSTDIR\${PACKAGE_FILE}"
  Delete "$INSTDIR\${INSTALL_LOG}"
  Delete "$INSTDIR\libjpeg-turbo-LICENSE.md"
  Delete "$INSTDIR\libjpeg-turbo-README.ijg"
  Delete "$INSTDIR\libwebp-COPYING.txt"
  Delete "$INSTDIR\libwebp-PATENTS.txt"
  Delete "$INSTDIR\openjpeg-LICENSE.txt"
  Delete "$INSTDIR\mingw-w64-runtime-copyright.txt"
  Delete "$INSTDIR\libde265.dll"
  Delete "$INSTDIR\libde265.dll.old"
  Delete "$INSTDIR\libheif.dll"
  Delete "$INSTDIR\libheif.dll.old"
  Delete "$INSTDIR\libde265-COPYING.txt"
  Delete "$INSTDIR\libheif-COPYING.txt"
  Delete "$INSTDIR\dav1d-COPYING.txt"
  Delete "$INSTDIR\libavif-LICENSE.txt"
  Delete "$INSTDIR\lang\*.lng"
  RMDir "$INSTDIR\lang"
  RMDir /r "$INSTDIR\sdk"
  ; Modules a program still holds cannot be deleted: the uninstaller and
  ; its entry stay, to be run again once that program is closed.
  ${If} ${FileExists} "$INSTDIR\Lumivo.dll"
  ${OrIf} ${FileExists} "$INSTDIR\Lumivo.dll.old"
  ${OrIf} ${FileExists} "$INSTDIR\TavexDll.dll"
  ${OrIf} ${FileExists} "$INSTDIR\TavexDll.dll.old"
  ${OrIf} ${FileExists} "$INSTDIR\Vantoro.exe"
  ${OrIf} ${FileExists} "$INSTDIR\Vantoro.exe.old"
    MessageBox MB_ICONEXCLAMATION "$(StillInUse)" /SD IDOK
    SetErrorLevel 2
  ${Else}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}

  ${If} $Purge == 1
    Delete "$INSTDIR\${SETTINGS}"
    Delete "$INSTDIR\${LOG}"
    ${If} $R2 != ""
      Delete "$R2"
    ${EndIf}
    ; The wallpaper the plug-in wrote, in its own folder.
    Delete "$LOCALAPPDATA\${PRODUCT}\LumivoWallpaper.bmp"
    RMDir "$LOCALAPPDATA\${PRODUCT}"
  ${EndIf}
  RMDir "$INSTDIR"
SectionEnd
