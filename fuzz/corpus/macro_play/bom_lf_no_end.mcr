FO
-12.5
groceries
CA
  +40
cash back