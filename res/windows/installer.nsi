; The Windows installer: the programs in Program Files, a Start-menu folder, an
; uninstaller that the system's list of programs knows, and nothing left behind when it
; runs. Built by CMake with Debian's makensis:
;   makensis -DVERSION=... -DBUILD=<folder of the executables> -DOUTFILE=... installer.nsi
Target amd64-unicode  ; a 64-bit installer for the 64-bit programs
!pragma warning disable 9100 ; no LegalCopyright entry: there is nothing to say there

!define PRODUCT "VX-NL48 通信サンプルプログラム"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VX-NL48"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\VX-NL48"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    SetShellVarContext all
    SetRegView 64
    SetOutPath "$INSTDIR"
    File "${BUILD}\vxnl48.exe"
    File "${BUILD}\vxnl48-cli.exe"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateDirectory "$SMPROGRAMS\VX-NL48"
    CreateShortcut "$SMPROGRAMS\VX-NL48\VX-NL48 通信サンプルプログラム.lnk" "$INSTDIR\vxnl48.exe"
    CreateShortcut "$SMPROGRAMS\VX-NL48\VX-NL48 コマンドプロンプト.lnk" "$SYSDIR\cmd.exe" '/k cd /d "$INSTDIR"'
    CreateShortcut "$SMPROGRAMS\VX-NL48\アンインストール.lnk" "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "${KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegDWORD HKLM "${KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64
    Delete "$INSTDIR\vxnl48.exe"
    Delete "$INSTDIR\vxnl48-cli.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\VX-NL48\VX-NL48 通信サンプルプログラム.lnk"
    Delete "$SMPROGRAMS\VX-NL48\VX-NL48 コマンドプロンプト.lnk"
    Delete "$SMPROGRAMS\VX-NL48\アンインストール.lnk"
    RMDir "$SMPROGRAMS\VX-NL48"
    DeleteRegKey HKLM "${KEY}"
SectionEnd
