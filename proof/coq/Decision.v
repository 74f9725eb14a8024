(* SPDX-License-Identifier: BSL-1.0 *)
(* The decision (decided in src/fast/fast.h): each end is the low part moved by
   the bound, rounded, then added to the high part in the caller's mode.
   With Combination.v's room for the first rounding, the two ends lie
   either side of X; rounding is monotonic, so where the ends round to one
   double, X's store rounds to it too, in any mode. *)
From Coq Require Import Reals Lra.
From Flocq Require Import Core Relative.
From Divdc3 Require Import Double Range.
Open Scope R_scope.

Section Decision.
Variable rnd : R -> Z.
Context { valid_rnd : Valid_rnd rnd }.
Notation rx := (round radix2 fexp_x rnd).

(* A double operation moves its exact result by at most 2^-52 of it,
   relatively, in any mode (Range.v: as in the unbounded format). *)
Lemma rounding_error : forall z, Rabs (rx z - z) <= bpow radix2 (-52) * Rabs z.
Proof.
  intros z. destruct (Req_dec z 0) as [Z|NZ].
  - subst z. rewrite round_0 by auto with typeclass_instances.
    rewrite Rminus_0_r, Rabs_R0, Rmult_0_r. lra.
  - apply Rlt_le. apply (relative_error_FLX radix2 prec); auto with typeclass_instances.
    unfold prec; reflexivity.
Qed.

Theorem ends_around : forall X hi lo Bc,
  0 <= Bc ->
  Rabs (X - (hi + lo)) + bpow radix2 (-52) * (Rabs lo + Bc) <= Bc ->
  hi + rx (lo - Bc) <= X <= hi + rx (lo + Bc).
Proof.
  intros X hi lo Bc HB H.
  assert (E := bpow_ge_0 radix2 (-52)).
  pose proof (rounding_error (lo - Bc)) as H1. pose proof (rounding_error (lo + Bc)) as H2.
  apply Rabs_le_inv in H1. apply Rabs_le_inv in H2.
  assert (Rabs (lo - Bc) <= Rabs lo + Bc) by
    (unfold Rminus; eapply Rle_trans; [apply Rabs_triang|]; rewrite Rabs_Ropp, (Rabs_pos_eq Bc HB); lra).
  assert (Rabs (lo + Bc) <= Rabs lo + Bc) by
    (eapply Rle_trans; [apply Rabs_triang|]; rewrite (Rabs_pos_eq Bc HB); lra).
  assert (bpow radix2 (-52) * Rabs (lo - Bc) <= bpow radix2 (-52) * (Rabs lo + Bc))
    by (apply Rmult_le_compat_l; lra).
  assert (bpow radix2 (-52) * Rabs (lo + Bc) <= bpow radix2 (-52) * (Rabs lo + Bc))
    by (apply Rmult_le_compat_l; lra).
  assert (Hx := Rabs_le_inv (X - (hi + lo)) (Rabs (X - (hi + lo))) (Rle_refl _)).
  lra.
Qed.

(* Both ends rounded in the mode of X's store (any, subnormals included):
   where they agree, so does X. *)
Theorem decided : forall X below above,
  below <= X <= above -> rd rnd below = rd rnd above -> rd rnd X = rd rnd below.
Proof.
  intros X below above [H1 H2] E. unfold rd in *.
  apply Rle_antisym.
  - rewrite E. apply round_le; auto with typeclass_instances.
  - apply round_le; auto with typeclass_instances.
Qed.
End Decision.
