; The Lumeda installer: the signature wizard with its form documents, the toolkit, the capture
; components with the tablet plug-in, the document signing control, the Word signing entry and the
; template patcher, installed for the current user without administrator rights. Built by CMake
; with makensis:
;   makensis -DTARGET=amd64-unicode|x86-unicode -DBIN=<the tree's bin folder> -DOUTFILE=<setup.exe>
;            -DFORMS=<the folder of the form documents> [-DSAMPLE=<the sample signature file>]
; Silent mode: setup.exe /S [/D=<folder>] installs without asking; Uninstall.exe /S removes it.

Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include LogicLib.nsh
!include WinMessages.nsh
!include StrFunc.nsh
${StrStr}
${UnStrRep}

!define PRODUCT "Lumeda"
!define SETTINGS "Software\VB and VBA Program Settings\Lumeda\Lumeda Control"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumeda"
!define ENVIRONMENT "Environment"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\${PRODUCT}"
; A reinstall goes where the first install went.
InstallDirRegKey HKCU "${SETTINGS}" "InstallPath"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The COM servers, registered for this user alone ("regsvr32 /n /i:user" calls DllInstall).
!macro RegisterForUser file
  ExecWait '"$SYSDIR\regsvr32.exe" /s /n /i:user "$INSTDIR\${file}"' $0
  ${If} $0 != 0
    DetailPrint "Registering ${file} failed ($0)."
    SetErrorLevel 2
  ${EndIf}
!macroend
!macro UnregisterForUser file
  ExecWait '"$SYSDIR\regsvr32.exe" /s /u /n /i:user "$INSTDIR\${file}"'
!macroend

Section "Lumeda"
  SetOutPath "$INSTDIR"
  File "${BIN}\MarlinTk.dll"
  File "${BIN}\marlincom.dll"
  File "${BIN}\MarlinWintab.dll"
  File "${BIN}\SigWizard.exe"
  File "${BIN}\MARLIN.ocx"
  File "${BIN}\MarlinSign.dll"
  File "${BIN}\normpatch.exe"
  File "${BIN}\marlin.exe"
  File "${BIN}\SignDocument.bas"
  ; The forms the wizard has Word print for the fax and scanner choices.
  File "${FORMS}\Lumeda Fax Form.doc"
  File "${FORMS}\Lumeda Scanner Form.doc"
  ; Where the wizard saves signature files, and its images; the user's files stay on uninstall.
  CreateDirectory "$INSTDIR\Gly"
  CreateDirectory "$INSTDIR\GLYi"
  WriteRegStr HKCU "${SETTINGS}" "InstallPath" "$INSTDIR"
!ifdef SAMPLE
  ; The sample signature file, the default only for a user who has none yet.
  SetOutPath "$INSTDIR\Gly"
  File "/oname=Sample.gly" "${SAMPLE}"
  SetOutPath "$INSTDIR"
  ReadRegStr $1 HKCU "${SETTINGS}" "DefaultGLYFile"
  ${If} $1 == ""
    WriteRegStr HKCU "${SETTINGS}" "DefaultGLYFile" "$INSTDIR\Gly\Sample.gly"
  ${EndIf}
!endif

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  !insertmacro RegisterForUser "marlincom.dll"
  !insertmacro RegisterForUser "MarlinWintab.dll"
  !insertmacro RegisterForUser "MARLIN.ocx"
  !insertmacro RegisterForUser "MarlinSign.dll"

  ; The control loads MarlinTk.dll, and Word's macros MarlinSign.dll, by name: the folder goes on
  ; the user's search path (Word's own folder is not ours to write).
  ReadRegStr $1 HKCU "${ENVIRONMENT}" "Path"
  ${StrStr} $2 ";$1;" ";$INSTDIR;"
  ${If} $2 == ""
    ${If} $1 == ""
      WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" "$INSTDIR"
    ${Else}
      WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" "$1;$INSTDIR"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
  ${EndIf}

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Signature Wizard.lnk" "$INSTDIR\SigWizard.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe"

  ; Automatic verification in Word. The patcher talks to the user, so a silent install leaves it
  ; to the user (or the administrator's script) to run it.
  ${IfNot} ${Silent}
    ExecWait '"$INSTDIR\normpatch.exe"'
  ${EndIf}
SectionEnd

Section "Uninstall"
  !insertmacro UnregisterForUser "MARLIN.ocx"
  !insertmacro UnregisterForUser "MarlinSign.dll"
  !insertmacro UnregisterForUser "MarlinWintab.dll"
  !insertmacro UnregisterForUser "marlincom.dll"

  Delete "$INSTDIR\MarlinTk.dll"
  Delete "$INSTDIR\marlincom.dll"
  Delete "$INSTDIR\MarlinWintab.dll"
  Delete "$INSTDIR\SigWizard.exe"
  Delete "$INSTDIR\MARLIN.ocx"
  Delete "$INSTDIR\MarlinSign.dll"
  Delete "$INSTDIR\normpatch.exe"
  Delete "$INSTDIR\marlin.exe"
  Delete "$INSTDIR\SignDocument.bas"
  Delete "$INSTDIR\Lumeda Fax Form.doc"
  Delete "$INSTDIR\Lumeda Scanner Form.doc"
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$INSTDIR\Gly\Sample.gly"
  ReadRegStr $1 HKCU "${SETTINGS}" "DefaultGLYFile"
  ${If} $1 == "$INSTDIR\Gly\Sample.gly"
    DeleteRegValue HKCU "${SETTINGS}" "DefaultGLYFile"
  ${EndIf}
  ; Only when empty: the user's signature files stay.
  RMDir "$INSTDIR\Gly"
  RMDir "$INSTDIR\GLYi"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\Signature Wizard.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ReadRegStr $1 HKCU "${ENVIRONMENT}" "Path"
  ${UnStrRep} $1 ";$1;" ";$INSTDIR;" ";"
  ; Back without the separators added around it.
  StrCpy $1 $1 "" 1
  StrCpy $1 $1 -1
  ${If} $1 == ""
    DeleteRegValue HKCU "${ENVIRONMENT}" "Path"
  ${Else}
    WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" "$1"
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000

  ; The installer's own value; what the user's programs wrote there stays with the key.
  DeleteRegValue HKCU "${SETTINGS}" "InstallPath"
  DeleteRegKey /ifempty HKCU "${SETTINGS}"
  DeleteRegKey /ifempty HKCU "Software\VB and VBA Program Settings\Lumeda"
  DeleteRegKey /ifempty HKCU "Software\VB and VBA Program Settings"
  ; The plug-in tree the tablet plug-in's entry was in, when nothing else is left there.
  DeleteRegKey /ifempty HKCU "Software\Lumeda\TOOLKIT\Input"
  DeleteRegKey /ifempty HKCU "Software\Lumeda\TOOLKIT"
  DeleteRegKey /ifempty HKCU "Software\Lumeda"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
