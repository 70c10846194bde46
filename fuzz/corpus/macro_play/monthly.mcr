' monthly bills: code, amount, note
RE
-850.00
rent for the flat
' salary
SA
2450.5
salary

ut
-61.2349
electricity and water
