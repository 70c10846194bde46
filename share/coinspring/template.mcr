' template.mcr - a pattern for a new Coinspring macro
'
' Save your macro under a name of its own that ends in .mcr (rent.mcr,
' monthly.mcr), in the folder that holds your ledger; "standard.mcr" is the
' macro that "Play a Macro" offers first. Then F3, "Play a Macro", type the
' name without .mcr, give the date, and every entry below is posted under
' that date.
'
' How the program reads this file:
'  - A line whose very first character is an apostrophe, like this one, is
'    a comment. An apostrophe after blanks does not make a comment.
'  - Empty lines are skipped. A line of blanks is NOT empty: it counts as a
'    data line and would put the entries out of step.
'  - Every other line is a data line, and data lines go in groups of three,
'    one group per entry:
'      1. the category code: blanks around it are dropped, letters are made
'         upper case, the first two characters are taken ("food" gives FO)
'      2. the amount: negative for an expense, positive for income. Write
'         it without thousands commas: reading stops at the first character
'         that is not part of a number, so -1,250.00 would post -1.00, and a
'         line without a number posts 0.00
'      3. the note: its first 40 characters exactly as written
'  - The code is not checked against your categories: a code you have not
'    set up is posted as it is written here.
'
' Example: the rent and the electricity go out, the salary comes in.

RE
-850.00
Rent for the flat

EL
-62.40
Electricity, monthly payment

SA
2400.00
Salary
