' A Word user's script run against the Word host under Wine's cscript, as it runs against Word:
' the usual Find loop, Find settings kept between reads, Hyperlinks.Add with TextToDisplay,
' ranges that cannot anchor a bookmark or hyperlink, and Word's error numbers.
' Prints "ok: ..." or "FAILED: ..." per check, then a summary.
Option Explicit

Dim failures
failures = 0

Sub Check(what, passed)
  If passed Then
    WScript.Echo "ok: " & what
  Else
    WScript.Echo "FAILED: " & what
    failures = failures + 1
  End If
End Sub

Dim word, doc, r, n, link, box, other, number, source
Set word = CreateObject("Word.Application")
Set doc = word.Documents.Add
doc.Content.InsertBefore "one cat, two cat, red cat."

' Do While r.Find.Execute ... Loop goes from match to match and ends.
Set r = doc.Content
n = 0
Do While r.Find.Execute("cat")
  n = n + 1
  If n > 10 Then Exit Do
Loop
Check "the Find loop finds each of the three matches once", n = 3

' Settings made through one read of Range.Find hold for the next.
doc.Range(4, 7).Font.Bold = True
Set r = doc.Content
r.Find.ClearFormatting
r.Find.Font.Bold = True
r.Find.Format = True
r.Find.Text = ""
Check "Find keeps its Font settings between reads", r.Find.Font.Bold = True
Check "a formatting-only Find finds the bold word", r.Find.Execute
Check "the range is the bold word", r.Start = 4 And r.End = 7

' The text to display takes the anchor's place.
Set link = doc.Hyperlinks.Add(doc.Range(0, 3), "https://viewer.example/", , , "Uno")
Check "Hyperlinks.Add shows its TextToDisplay", link.Range.Text = "Uno"
Check "in place of the anchor's text", Left(doc.Content.Text, 8) = "Uno cat,"

' A text box's range and another document's range are refused with Word's error 4605.
Set box = doc.Shapes.AddTextbox(1, 100, 100, 100, 40)
box.TextFrame.TextRange.Text = "Boxed"
Set other = word.Documents.Add
other.Content.InsertBefore "Elsewhere"
On Error Resume Next
Err.Clear
doc.Bookmarks.Add "Here", box.TextFrame.TextRange
number = Err.Number
On Error GoTo 0
Check "a text box's range cannot mark a bookmark of the main text (4605)", number = 4605
On Error Resume Next
Err.Clear
doc.Hyperlinks.Add other.Content, "https://x.example/"
number = Err.Number
On Error GoTo 0
Check "another document's range cannot anchor a hyperlink (4605)", number = 4605
Check "nothing was marked", doc.Bookmarks.Count = 0 And doc.Hyperlinks.Count = 1

' A missing member of a collection is Word's error 5941, from Microsoft Word.
On Error Resume Next
Err.Clear
Set r = doc.Paragraphs.Item(99)
number = Err.Number
source = Err.Source
On Error GoTo 0
Check "a missing collection member is error 5941", number = 5941
Check "reported by Microsoft Word", source = "Microsoft Word"

other.Close False
doc.Close False
word.Quit
If failures = 0 Then
  WScript.Echo "all checks passed"
Else
  WScript.Echo failures & " check(s) failed"
End If
