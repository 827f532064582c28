Attribute VB_Name = "LumedaSign"
Option Explicit

#If VBA7 Then
Private Declare PtrSafe Function SignDocument Lib "MarlinSign.dll" () As Long
#Else
Private Declare Function SignDocument Lib "MarlinSign.dll" () As Long
#End If

' Signs the active document at the insertion point with a Lumeda signing control.
Public Sub SignWithLumeda()
    If SignDocument() = 0 Then MsgBox "The document was not signed.", , "Lumeda"
End Sub
